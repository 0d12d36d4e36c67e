/*
 * Answers ad loads from a per-format script and keeps a record of what was asked and shown.
 * planLoad() logs the request, picks the answer and posts it to the main thread with the scripted
 * delay; present() either records the show or uses up one planned failure. The counting and timing
 * queries read only those logs.
 */
#include "ScriptedAdNetwork.h"

#include "engine/Engine.h"
#include "engine/MainThread.h"

namespace testing_support {

using engine::AdFormat;

void ScriptedAdNetwork::script(AdFormat format, std::vector<Load> loads) {
    // Loads are appended, so a second call extends the script instead of replacing it.
    for (Load& l : loads) scripted_[format].push_back(std::move(l));
}

void ScriptedAdNetwork::setDefaultAll(Load load) {
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
        defaults_[f] = load;
}

int ScriptedAdNetwork::showCount(AdFormat format) const {
    int n = 0;
    for (auto& s : shows_) n += s->format == format ? 1 : 0;
    return n;
}

std::string ScriptedAdNetwork::testUnit(AdFormat format) const {
    switch (format) {
    case AdFormat::Banner: return "test/banner";
    case AdFormat::Interstitial: return "test/interstitial";
    case AdFormat::Rewarded: return "test/rewarded";
    case AdFormat::RewardedInterstitial: return "test/rewarded-interstitial";
    }
    return "";
}

std::vector<double> ScriptedAdNetwork::loadTimes(AdFormat format, const std::string& adUnit) const {
    std::vector<double> out;
    for (auto& l : loadLog_)
        if (l.format == format && (adUnit.empty() || l.adUnit == adUnit)) out.push_back(l.at);
    return out;
}

std::vector<double> ScriptedAdNetwork::loadRealTimes(AdFormat format, const std::string& adUnit) const {
    std::vector<double> out;
    for (auto& l : loadLog_)
        if (l.format == format && (adUnit.empty() || l.adUnit == adUnit)) out.push_back(l.realAt);
    return out;
}

void ScriptedAdNetwork::planLoad(AdFormat format, const std::string& adUnit,
                                 std::function<void(const engine::AdError*)> done) {
    loadLog_.push_back({format, adUnit, engine::Time::time, engine::Time::realtime});
    // A format without a default fills at once. A scripted answer takes precedence and is used up
    // by one load.
    Load load = defaults_.count(format) ? defaults_[format] : Load{};
    auto& queue = scripted_[format];
    if (!queue.empty()) {
        load = queue.front();
        queue.pop_front();
    }
    // The answer is posted even for a zero delay, so done is not called from inside planLoad().
    // The error lives only during the callback, so a receiver must copy what it wants to keep.
    engine::MainThread::post(
        [done, load] {
            if (load.fill) {
                done(nullptr);
            } else {
                engine::AdError e{load.error};
                done(&e);
            }
        },
        load.delay);
}

bool ScriptedAdNetwork::present(const std::shared_ptr<Show>& show) {
    // Planned failures add up per format: two failNextShow() calls refuse two shows. A refused
    // show is not recorded, so lastShow() still returns the earlier one.
    if (int& n = failNext_[show->format]; n > 0) {
        --n;
        return false;
    }
    shows_.push_back(show);
    return true;
}

} // namespace testing_support
