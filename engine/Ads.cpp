#include "Ads.h"

#include <algorithm>

namespace engine {

AdSize AdNetwork::anchoredAdaptiveBannerSize(Orientation orientation, int width) const {
    // The SDK's rule of thumb: about an eighth of the width, within 50..90 points
    // (landscape strips stay thin).
    int w = std::max(1, width);
    int h = orientation == Orientation::Portrait ? std::clamp(w * 15 / 100, 50, 90) : std::clamp(w / 10, 32, 60);
    return {AdSize::Kind::AnchoredAdaptive, w, h};
}

} // namespace engine
