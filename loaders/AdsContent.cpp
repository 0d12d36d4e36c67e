/*
 * Turns the ads JSON file into an AdsContent, refusing it at the first entry that breaks a rule.
 * AdsFile supplies typed field readers that record a failure and hand back false or null; the
 * section loaders chain them with &&, so a bad field ends the whole load with its own message. The
 * sections fill one local AdsContent in turn, then noTestUnits compares the two manager sections
 * with the network section, which is why it must run last. The caller's out is assigned after all
 * of that has passed.
 */
#include "loaders/AdsContent.h"

#include <cmath>

#include "loaders/ContentFile.h"

namespace content {

namespace {

using nlohmann::json;

class AdsFile : public ContentFile {
public:
    using ContentFile::ContentFile;

    // The pointer refers into parent, so it is good only as long as the parsed document lives. The
    // comma operator records the failure and still returns null, which callers must test before
    // reading fields.
    const json* object(const json& parent, const std::string& key, const std::string& at) {
        auto it = parent.find(key);
        if (it == parent.end()) return fail(at, "missing"), nullptr;
        if (!it->is_object()) return fail(at, "expected an object"), nullptr;
        return &*it;
    }
    // Both ends of the range are allowed, and out keeps its value on failure. The range text
    // serves the message alone, so it has to be changed together with lo and hi.
    bool number(const json& obj, const std::string& key, const std::string& at, double lo, double hi, double& out,
                const std::string& range) {
        auto it = obj.find(key);
        if (it == obj.end()) return fail(at + "." + key, "missing");
        // The type test comes first because get<double>() throws on a string or an object. With lo
        // 0 and hi 1, a fillRate of 1 passes and 1.5 is refused.
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo || it->get<double>() > hi)
            return fail(at + "." + key, "expected " + range);
        out = it->get<double>();
        return true;
    }
    bool text(const json& obj, const std::string& key, const std::string& at, std::string& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return fail(at + "." + key, "missing");
        // An empty string counts as a mistake, so a setting cannot be left blank to mean "none".
        if (!it->is_string() || it->get<std::string>().empty())
            return fail(at + "." + key, "expected a non-empty string");
        out = it->get<std::string>();
        return true;
    }
    bool flag(const json& obj, const std::string& key, const std::string& at, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return fail(at + "." + key, "missing");
        // The numbers 0 and 1 and the string "true" are refused, not converted.
        if (!it->is_boolean()) return fail(at + "." + key, "expected true or false");
        out = it->get<bool>();
        return true;
    }
};

// Each field is required, here and in the two loaders below, so none of the structs' defaults
// survives a successful load.
bool loadNetwork(AdsFile& f, const json& doc, AdNetworkSettings& n) {
    const json* net = f.object(doc, "network", "network");
    if (!net) return false;
    const json* latency = f.object(*net, "loadLatency", "network.loadLatency");
    if (!latency) return false;
    if (!f.number(*latency, "min", "network.loadLatency", 0, 60, n.latencyMin, "seconds from 0 to 60") ||
        !f.number(*latency, "max", "network.loadLatency", 0, 60, n.latencyMax, "seconds from 0 to 60"))
        return false;
    // Needs both values read first. Equal values pass: 1 and 1 is accepted, a min of 1.2 with a
    // max of 0.3 is not.
    if (n.latencyMax < n.latencyMin) return f.fail("network.loadLatency.max", "must not be below min");
    if (!f.number(*net, "fillRate", "network", 0, 1, n.fillRate, "a share from 0 to 1") ||
        !f.number(*net, "showFailureRate", "network", 0, 1, n.showFailureRate, "a share from 0 to 1") ||
        !f.number(*net, "adLength", "network", 1, 120, n.adLength, "seconds from 1 to 120") ||
        !f.number(*net, "interstitialCloseDelay", "network", 0, 30, n.interstitialCloseDelay, "seconds from 0 to 30"))
        return false;
    const json* reward = f.object(*net, "reward", "network.reward");
    if (!reward || !f.text(*reward, "type", "network.reward", n.rewardType) ||
        !f.number(*reward, "amount", "network.reward", 0, 1e9, n.rewardAmount, "a number from 0"))
        return false;
    const json* units = f.object(*net, "testUnits", "network.testUnits");
    return units && f.text(*units, "banner", "network.testUnits", n.testBanner) &&
           f.text(*units, "interstitial", "network.testUnits", n.testInterstitial) &&
           f.text(*units, "rewarded", "network.testUnits", n.testRewarded) &&
           f.text(*units, "rewardedInterstitial", "network.testUnits", n.testRewardedInterstitial);
}

bool loadManager(AdsFile& f, const json& doc, AdsManagerSettings& m) {
    // Serves as the section's key and as the prefix of its messages, so a bad field is named like
    // "AdsManager.AppId".
    const char* at = "AdsManager";
    const json* o = f.object(doc, at, at);
    return o && f.text(*o, "AppId", at, m.AppId) && f.text(*o, "InterstitialId", at, m.InterstitialId) &&
           f.text(*o, "InterstitialId2", at, m.InterstitialId2) &&
           f.text(*o, "InterstitialId3", at, m.InterstitialId3) && f.text(*o, "bannerId", at, m.bannerId) &&
           f.text(*o, "bannerId2", at, m.bannerId2) && f.text(*o, "RewardedAdId", at, m.RewardedAdId) &&
           f.text(*o, "RewardedInterAdId", at, m.RewardedInterAdId) && f.flag(*o, "TestMode", at, m.TestMode);
}

bool loadAlternative(AdsFile& f, const json& doc, AdsManagerNewSettings& m) {
    const char* at = "AdsManager_new";
    const json* o = f.object(doc, at, at);
    return o && f.flag(*o, "UsePrimary", at, m.UsePrimary) && f.flag(*o, "UseSecondary", at, m.UseSecondary) &&
           f.flag(*o, "testPrimary", at, m.testPrimary) && f.text(*o, "appID", at, m.appID) &&
           f.text(*o, "bannerID_simple_android", at, m.bannerID_simple_android) &&
           f.text(*o, "bannerID_adoptive_android", at, m.bannerID_adoptive_android) &&
           f.text(*o, "bannerID_MedRec_android", at, m.bannerID_MedRec_android) &&
           f.text(*o, "interstitialID_android", at, m.interstitialID_android) &&
           f.text(*o, "rewardedID_android", at, m.rewardedID_android) &&
           f.text(*o, "secondaryAppID_android", at, m.secondaryAppID_android) &&
           f.text(*o, "secondaryGameID", at, m.secondaryGameID) &&
           f.text(*o, "secondaryRewardedPlacement", at, m.secondaryRewardedPlacement);
}

// Players never see "Test ad": the test units are for TestMode (and
// testPrimary), which switch every load to them, not for the unit settings.
bool noTestUnits(AdsFile& f, const AdsContent& c) {
    const AdNetworkSettings& n = c.network;
    // A unit is compared with the test units of all four formats, not just its own, so the test
    // banner unit entered as RewardedAdId is refused too.
    auto isTest = [&](const std::string& unit) {
        return unit == n.testBanner || unit == n.testInterstitial || unit == n.testRewarded ||
               unit == n.testRewardedInterstitial;
    };
    // Each label is the path named in the message, paired with a pointer to the loaded string. A
    // new ad-unit setting needs an entry here, or it is not compared.
    const std::pair<const char*, const std::string*> units[] = {
        {"AdsManager.InterstitialId", &c.manager.InterstitialId},
        {"AdsManager.InterstitialId2", &c.manager.InterstitialId2},
        {"AdsManager.InterstitialId3", &c.manager.InterstitialId3},
        {"AdsManager.bannerId", &c.manager.bannerId},
        {"AdsManager.bannerId2", &c.manager.bannerId2},
        {"AdsManager.RewardedAdId", &c.manager.RewardedAdId},
        {"AdsManager.RewardedInterAdId", &c.manager.RewardedInterAdId},
        {"AdsManager_new.bannerID_simple_android", &c.alternative.bannerID_simple_android},
        {"AdsManager_new.bannerID_adoptive_android", &c.alternative.bannerID_adoptive_android},
        {"AdsManager_new.bannerID_MedRec_android", &c.alternative.bannerID_MedRec_android},
        {"AdsManager_new.interstitialID_android", &c.alternative.interstitialID_android},
        {"AdsManager_new.rewardedID_android", &c.alternative.rewardedID_android},
    };
    for (const auto& [at, unit] : units)
        if (isTest(*unit))
            return f.fail(at,
                          "is the network's test unit; give the game's own unit (TestMode switches to the "
                          "test units)");
    return true;
}

} // namespace

static bool loadAdsContentChecked(const std::string& path, AdsContent& out, std::string& error,
                                  const std::string& shownAs) {
    AdsFile f(shownAs.empty() ? path : shownAs, path);
    auto doc = f.parse();
    AdsContent c;
    bool ok = doc.has_value();
    // find() on a JSON array just finds nothing, so without this test a wrong top level would be
    // reported as a missing "network".
    if (ok && !doc->is_object()) ok = f.fail("", "expected an object at the top");
    // The leading ok keeps *doc from being read when parsing gave no document.
    ok = ok && loadNetwork(f, *doc, c.network) && loadManager(f, *doc, c.manager) &&
         loadAlternative(f, *doc, c.alternative) && noTestUnits(f, c);
    if (!ok) {
        error = f.error();
        return false;
    }
    // Reached only after every check, so a failed load leaves the caller's settings as they were.
    out = std::move(c);
    return true;
}

bool loadAdsContent(const std::string& path, AdsContent& out, std::string& error, const std::string& shownAs) {
    return guarded(shownAs.empty() ? path : shownAs, error,
                   [&] { return loadAdsContentChecked(path, out, error, shownAs); });
}

} // namespace content
