/*
 * Does the work behind the interface: fits objects and text to the screen, handles button presses,
 * plays tweens and controls sound channels. ScreenFill and LayoutGroup write sizes and positions
 * straight into objects. Animation and Animator keep the time and pass it to TweenClip::apply,
 * which samples each track and writes the result into its target. A button's pointer-down decides
 * whether the click that follows counts. AudioChannel creates its backend channel when first
 * needed and can hold a clip back until its file arrives.
 */
#include "UI.h"

#include <algorithm>
#include <cmath>

#include "AssetFiles.h"
#include "Engine.h"

namespace engine {

TextPlacement placeText(const Affine& world, const Rect& local, float fontSize) {
    Vec2 a = world.apply({local.xMin(), local.yMin()}), b = world.apply({local.xMax(), local.yMax()});
    // The root of the determinant is the geometric mean of both axis scales: stretching by 2 and 8
    // gives 4, so a font size of 10 becomes 40. Rotation and mirroring don't change it.
    float scale = std::sqrt(std::fabs(world.a * world.d - world.b * world.c));
    return {{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)}, fontSize * scale};
}

// Computes from the stored at and size, not from the owner's current values, so applying it
// repeatedly does not add up.
void ScreenFill::apply(GameObject& owner, Vec2 visible) const {
    constexpr float refW = Engine::kReferenceWidth, refH = Engine::kReferenceHeight;
    if (size.x <= 0 || size.y <= 0) return;
    // Extra space on each side beyond the reference area: 100 units more width give extraX 50. A
    // smaller view gives 0, so nothing is pulled inward.
    const float extraX = std::max(0.0f, (visible.x - refW) * 0.5f), extraY = std::max(0.0f, (visible.y - refH) * 0.5f);
    constexpr float slack = 0.5f; // a side this close to an edge counts as on it
    float left = at.x - size.x * 0.5f, right = at.x + size.x * 0.5f;
    float bottom = at.y - size.y * 0.5f, top = at.y + size.y * 0.5f;
    if (keepSize) {
        const bool onLeft = left <= -refW * 0.5f + slack, onRight = right >= refW * 0.5f - slack;
        const bool onBottom = bottom <= -refH * 0.5f + slack, onTop = top >= refH * 0.5f - slack;
        owner.size = size;
        // An object at one edge follows that edge outward. One touching both edges, or neither,
        // keeps its place.
        owner.localPosition.x = at.x + (onLeft == onRight ? 0 : onLeft ? -extraX : extraX);
        owner.localPosition.y = at.y + (onBottom == onTop ? 0 : onBottom ? -extraY : extraY);
        return;
    }
    // A single factor keeps the proportions: a view 1.2 times as wide and 1.5 times as high as the
    // reference gives k 1.5. It is never below 1.
    if (keepShape) {
        // Cover the reference area grown to the screen, from the object's own centre.
        float k = std::max({1.0f, visible.x / refW, visible.y / refH});
        owner.size = {size.x * k, size.y * k};
        owner.localPosition.x = at.x;
        owner.localPosition.y = at.y;
        return;
    }
    // Each side moves on its own. With extraX 50, an object 100 wide that touches only the right
    // edge becomes 150 wide and its centre moves right by 25.
    if (left <= -refW * 0.5f + slack) left -= extraX;
    if (right >= refW * 0.5f - slack) right += extraX;
    if (bottom <= -refH * 0.5f + slack) bottom -= extraY;
    if (top >= refH * 0.5f - slack) top += extraY;
    owner.size = {right - left, top - bottom};
    owner.localPosition.x = (left + right) * 0.5f;
    owner.localPosition.y = (bottom + top) * 0.5f;
}

float Canvas::scaleFactor() const {
    Engine* e = Engine::instance();
    return e ? e->canvasScale() : 1.0f;
}

void Image::setFillAmount(float f) { fill_ = std::clamp(f, 0.0f, 1.0f); }

// ---- Button ----
void Button::click() {
    if (!interactable) return;
    // Copy: an action may rebuild the list (or destroy us).
    auto actions = onClick;
    // Becomes empty when an action destroys this button; the remaining actions are then dropped,
    // and the loop itself uses only local copies.
    Ref<Button> self(this);
    for (auto& a : actions) {
        if (!self) break;
        if (a) a();
    }
}

void Button::onEnable() { appearedAt_ = Time::realtime; }

// Measured in real time from onEnable, so the wait does not depend on game time. The tiny
// tolerance absorbs rounding.
bool Button::settled() const { return Time::realtime - appearedAt_ >= kSettleSeconds - 1e-9; }

void Button::onPointerClick(PointerEvent&) {
    if (pressTooEarly_) return;
    click();
}

void Button::onPointerDown(PointerEvent&) {
    // Decided at the press and kept for the click: a press begun too early stays ignored even if
    // the button has settled by the release.
    pressTooEarly_ = !settled();
    if (pressTooEarly_) return;
    // pressedLook_ keeps a second press from shrinking the button twice and tells onPointerUp
    // whether there is anything to undo.
    if (!interactable || pressedLook_) return;
    pressedLook_ = true;
    gameObject().localScale = gameObject().localScale * 0.94f;
}

void Button::onPointerUp(PointerEvent&) {
    if (!pressedLook_) return;
    pressedLook_ = false;
    gameObject().localScale = gameObject().localScale * (1.0f / 0.94f);
}

void ScrollBar::setValue(float v) { value_ = std::clamp(v, 0.0f, 1.0f); }

// ---- layout ----
void LayoutGroup::apply(GameObject& g) const {
    // Two passes over the children instead of a list of them: this runs every frame.
    auto stacked = [](const std::unique_ptr<GameObject>& c) { return c->activeSelf() && !c->destroyed(); };
    bool vertical = axis == Axis::Vertical;
    size_t count = 0;
    float total = 0;
    for (auto& c : g.children())
        if (stacked(c)) {
            ++count;
            total += vertical ? c->size.y : c->size.x;
        }
    // Must come before count - 1 below, which would wrap round for an unsigned zero.
    if (count == 0) return;
    Rect r = g.localRect();
    // Gaps lie only between children: three of 20 with spacing 5 take 70. Centred vertically,
    // their centres end up at 25, 0 and -25 from the middle.
    total += spacing * static_cast<float>(count - 1);
    float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
    if (vertical) {
        float top = centerStack ? cy + total * 0.5f : r.yMax() - padding;
        for (auto& c : g.children()) {
            if (!stacked(c)) continue;
            GameObject* k = c.get();
            float centre = top - k->size.y * 0.5f;
            // localPosition places the pivot, not the centre. A pivot.x of 0 therefore moves the
            // position left by half the child's width.
            k->localPosition.x = cx + (k->pivot.x - 0.5f) * k->size.x;
            k->localPosition.y = centre + (k->pivot.y - 0.5f) * k->size.y;
            top -= k->size.y + spacing;
        }
    } else {
        float left = centerStack ? cx - total * 0.5f : r.xMin() + padding;
        for (auto& c : g.children()) {
            if (!stacked(c)) continue;
            GameObject* k = c.get();
            float centre = left + k->size.x * 0.5f;
            k->localPosition.x = centre + (k->pivot.x - 0.5f) * k->size.x;
            k->localPosition.y = cy + (k->pivot.y - 0.5f) * k->size.y;
            left += k->size.x + spacing;
        }
    }
}

// ---- tweens ----
float TweenClip::duration() const {
    // Takes each track's last key as its latest, so keys must be sorted by time. A clip without
    // keys lasts 0.
    float d = 0;
    for (auto& t : tracks)
        if (!t.keys.empty()) d = std::max(d, t.keys.back().time);
    return d;
}

// Maps progress from 0 to 1. OutBack overshoots to about 1.1 near x 0.58 before settling at 1, so
// callers must not expect results to stay within the range.
static float ease(Ease e, float x) {
    switch (e) {
    case Ease::Linear: return x;
    case Ease::OutQuad: return 1 - (1 - x) * (1 - x);
    case Ease::InOutQuad: return x < 0.5f ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2.0f) / 2;
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1;
        return 1 + c3 * std::pow(x - 1, 3.0f) + c1 * std::pow(x - 1, 2.0f);
    }
    }
    return x;
}

// Needs at least one key; apply skips empty tracks. Times outside the keys hold the first or last
// value. Easing starts anew between each pair: keys 10 at 1 s and 20 at 3 s give x 0.25 at 1.5 s,
// so 12.5 with Linear and 14.375 with OutQuad.
static Vec3 sample(const TweenTrack& tr, float t) {
    const auto& k = tr.keys;
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    for (size_t i = 1; i < k.size(); ++i)
        if (t <= k[i].time) {
            float span = k[i].time - k[i - 1].time;
            float x = span > 0 ? ease(tr.ease, (t - k[i - 1].time) / span) : 1;
            return k[i - 1].value + (k[i].value - k[i - 1].value) * x;
        }
    return k.back().value;
}

void TweenClip::apply(GameObject& root, float t) const {
    for (auto& tr : tracks) {
        if (tr.keys.empty()) continue;
        GameObject* target = tr.path.empty() ? &root : root.findChild(tr.path);
        if (!target) continue;
        Vec3 v = sample(tr, t);
        switch (tr.property) {
        case TweenTrack::Property::Scale: target->localScale = v; break;
        case TweenTrack::Property::Position: target->localPosition = v; break;
        case TweenTrack::Property::Rotation: target->localRotation = v.x; break;
        case TweenTrack::Property::Alpha:
            for (auto* img : target->getComponents<Image>()) img->color.a = v.x;
            for (auto* txt : target->getComponents<Text>()) txt->color.a = v.x;
            break;
        // The track is interpolated like the others, so a linear step from 0 to 1 switches the
        // object on just after halfway.
        case TweenTrack::Property::Active: target->setActive(v.x > 0.5f); break;
        }
    }
}

void Animation::reset() {
    t_ = 0;
    beat_ = -1;
    clip.apply(gameObject(), 0);
}

void Animation::onEnable() {
    // Only a finished one-shot clip starts over; anything else goes on from where it was disabled.
    if (!clip.loop && t_ >= clip.duration()) t_ = 0;
    // Makes update work out the loop's origin again from t_, so beats that passed while disabled
    // don't skip poses.
    beat_ = -1;
    playing_ = true;
}

// Counted on the shared game clock, so animations with the same rate change pose in the same
// frame. At 10 poses per second, 2.35 s is beat 23.
long long decorationBeat(float posesPerSecond) {
    if (posesPerSecond <= 0) return 0;
    // A hair of slack so a frame landing on the beat's time counts as on it.
    return static_cast<long long>(std::floor(Time::time * posesPerSecond + 1e-6));
}

double secondsToNextBeat(float posesPerSecond) {
    if (posesPerSecond <= 0) return 0;
    // At 10 poses per second and 2.35 s the next beat is 24, at 2.4 s, which leaves 0.05 s.
    const double next = static_cast<double>(decorationBeat(posesPerSecond) + 1) / posesPerSecond;
    return std::max(0.0, next - Time::time);
}

double Animation::nextUpdateIn() const {
    if (!playing_) return kNoUpdateNeeded;
    // Zero asks for an update every frame: only looping clips with a pose rate can wait for a
    // beat.
    if (posesPerSecond <= 0 || !clip.loop) return 0;
    return secondsToNextBeat(posesPerSecond);
}

void Animation::update() {
    if (!playing_) return;
    float d = clip.duration();
    if (posesPerSecond > 0 && clip.loop && d > 0) {
        // The pose is the clip's at a whole number of beats since the loop
        // began, so every loop shows exactly the same poses (their pictures and
        // texts are drawn once and reused) whatever the frames' timing.
        const long long beat = decorationBeat(posesPerSecond);
        if (beat == beat_) return;
        // Places the origin so that the current pose continues: at beat 50 with t_ 0.3 and 10
        // poses per second it is 47, which gives pose 3.
        if (beat_ < 0) beatOrigin_ = beat - std::llround(t_ * posesPerSecond);
        beat_ = beat;
        // A partial last beat counts as a whole one: 0.95 s at 10 poses per second gives 10. The
        // small subtraction keeps a product just over 10 from becoming 11.
        const long long perLoop = std::max(1LL, std::llround(std::ceil(d * posesPerSecond - 1e-3f)));
        long long pose = (beat - beatOrigin_) % perLoop;
        // The remainder is negative when the clock has moved back behind the origin; pose -1 of 10
        // becomes 9.
        if (pose < 0) pose += perLoop;
        t_ = static_cast<float>(static_cast<double>(pose) / posesPerSecond);
        clip.apply(gameObject(), std::min(t_, d));
        return;
    }
    t_ += static_cast<float>(Time::deltaTime);
    if (clip.loop && d > 0) t_ = std::fmod(t_, d);
    clip.apply(gameObject(), std::min(t_, d));
    // Checked after apply, so a one-shot clip shows its final pose before it stops.
    if (!clip.loop && t_ >= d) playing_ = false;
}

void Animator::setTrigger(const std::string& name) {
    // Names without a clip are recorded too.
    history_.push_back(name);
    auto it = clips.find(name);
    if (it == clips.end()) return;
    std::erase_if(active_, [&](const Running& r) { return r.clip == &it->second; });
    // Added last, so where running clips write the same property this one wins. The pointer leads
    // into clips, so the entry must stay there while it plays.
    active_.push_back({&it->second, 0});
    it->second.apply(gameObject(), 0);
}

void Animator::update() {
    float dt = static_cast<float>(Time::deltaTime);
    for (auto& r : active_) {
        r.t += dt;
        // The time is capped at the duration, so a clip's last pose is written before the sweep
        // below removes it.
        r.clip->apply(gameObject(), std::min(r.t, r.clip->duration()));
    }
    std::erase_if(active_, [](const Running& r) { return r.t >= r.clip->duration(); });
}

Rect BoxCollider2D::worldBox() const {
    GameObject& g = gameObject();
    Vec2 sz = (size.x > 0 && size.y > 0) ? size : g.size;
    Affine m = g.worldMatrix();
    // Finds the object's centre relative to its pivot: a pivot of (0, 0) puts it half the size to
    // the right and up, before the offset.
    Vec2 centre{offset.x + (0.5f - g.pivot.x) * g.size.x, offset.y + (0.5f - g.pivot.y) * g.size.y};
    return m.bounds({centre.x - sz.x / 2, centre.y - sz.y / 2, sz.x, sz.y});
}

// ---- audio ----
static AudioBackend* backend() {
    // Looked up afresh on each call. It is null without an engine or audio, and callers then leave
    // the backend alone.
    Engine* e = Engine::instance();
    return e ? e->audio() : nullptr;
}

AudioChannel::~AudioChannel() {
    // The pending callback holds this pointer, so it must be dropped before the object goes away.
    if (waiting_) late::forget(this);
    if (channel_ >= 0)
        if (auto* b = backend()) b->destroyChannel(channel_);
}

// Creates the channel on first need. The result stays negative without a backend, which is why
// callers test it.
int AudioChannel::channelId() {
    if (channel_ < 0)
        if (auto* b = backend()) channel_ = b->createChannel();
    return channel_;
}

void AudioChannel::setVolume(float v) {
    volume_ = v;
    if (auto* b = backend(); b && channelId() >= 0) b->setVolume(channel_, v);
}

void AudioChannel::setLoop(bool on) {
    loop = on;
    if (auto* b = backend(); b && channelId() >= 0) b->setLoop(channel_, on);
}

void AudioChannel::play() {
    auto* b = backend();
    if (!b || channelId() < 0 || clip.empty()) return;
    // Drops an earlier wait first, so two arrivals can't both start a clip on this channel.
    if (waiting_) late::forget(this);
    waiting_ = false;
    if (late::clipPending(clip)) {
        // Still to come: what played stops, and this clip starts once it is here
        // (from its beginning, paused if the channel was paused meanwhile).
        b->stop(channel_);
        waiting_ = true;
        waitPaused_ = false;
        // wanted keeps the name asked for now; if clip has changed by the time the file arrives,
        // nothing starts.
        late::whenClipArrives(clip, this, [this, wanted = clip] {
            waiting_ = false;
            auto* now = backend();
            if (!now || channel_ < 0 || clip != wanted) return;
            now->play(channel_, clip, loop, volume_);
            // Started and then paused, so a later unPause resumes the clip from its beginning.
            if (waitPaused_) now->pause(channel_);
        });
        return;
    }
    b->play(channel_, clip, loop, volume_);
}

void AudioChannel::playOneShot(const std::string& clipName, float scale) {
    // A short sound is only right at its moment: one still to come is asked for and skipped.
    if (clipName.empty() || late::clipPending(clipName)) return;
    if (auto* b = backend(); b && channelId() >= 0) b->playOneShot(channel_, clipName, volume_ * scale);
}

void AudioChannel::pause() {
    // Remembers the pause only for a waiting clip; the backend handles one that is already
    // playing.
    waitPaused_ = waiting_;
    if (auto* b = backend(); b && channel_ >= 0) b->pause(channel_);
}

void AudioChannel::unPause() {
    waitPaused_ = false;
    if (auto* b = backend(); b && channel_ >= 0) b->resume(channel_);
}

void AudioChannel::stop() {
    // Without this the clip would still start when its file arrives, after the stop.
    if (waiting_) late::forget(this);
    waiting_ = false;
    if (auto* b = backend(); b && channel_ >= 0) b->stop(channel_);
}

bool AudioChannel::isPlaying() const {
    // A clip waiting for its file counts as playing: it starts the moment it is here.
    if (waiting_ && !waitPaused_) return true;
    auto* b = backend();
    return b && channel_ >= 0 && b->isPlaying(channel_);
}

} // namespace engine
