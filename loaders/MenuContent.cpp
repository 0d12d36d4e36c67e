/*
 * Reads the menu settings, the store bundles, the UI pictures and the shop lists, and gathers them
 * in one MenuContent. loadMenuContent calls a loader for each source in turn, hands them the same
 * error string and stops at the first that fails. Settings and bundles are checked here through
 * Problems, which names the faulty field in its message. The shop entries are turned into menu
 * items last, because the tracks take their icon from the UI pictures.
 */
#include "loaders/MenuContent.h"

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/AssetFiles.h"
#include "engine/Services.h"
#include "loaders/BoardContent.h"
#include "loaders/ContentFile.h"
#include "loaders/GiftContent.h"

namespace content {
namespace {

using nlohmann::json;

// Keeps the first problem found, as "file: entry: message".
class Problems : public ContentFile {
public:
    using ContentFile::ContentFile;

    // The top of every menu file is an object.
    std::optional<json> parseObject() {
        // An empty result means the message is already recorded, either by parse or by the check
        // on the top value.
        auto doc = parse();
        if (doc && !doc->is_object()) {
            fail("", "expected an object at the top");
            return std::nullopt;
        }
        return doc;
    }

    // An empty entry stands for the top of the file: the field is then named "termsUrl" alone,
    // while entry "bundles[2]" gives "bundles[2].name".
    bool text(const json& obj, const std::string& key, const std::string& entry, std::string& out) {
        const auto it = obj.find(key);
        const std::string at = entry.empty() ? key : entry + "." + key;
        if (it == obj.end()) return fail(at, "missing");
        // is_string has to be asked first, as get<std::string>() throws on a value of another
        // type.
        if (!it->is_string() || it->get<std::string>().empty()) return fail(at, "expected a non-empty string");
        out = it->get<std::string>();
        return true;
    }

    // Only http and https addresses are ever opened, so anything else is bad data.
    bool address(const json& obj, const std::string& key, std::string& out) {
        if (!text(obj, key, "", out)) return false;
        // out already holds the refused text at this point; the caller reads into local settings
        // and drops them on failure.
        if (!engine::isWebAddress(out)) return fail(key, "\"" + out + "\" is not an http or https address");
        return true;
    }
};

bool hostOnly(const std::string& address) {
    const size_t start = address.find("://");
    return start != std::string::npos && address.find_first_of("/?#", start + 3) == std::string::npos;
}

// The match is exact, so "Coins" is refused, and kind keeps its old value when nothing matches.
bool kindFromText(const std::string& text, BundleKind& kind) {
    if (text == "coins")
        kind = BundleKind::Coins;
    else if (text == "hints")
        kind = BundleKind::Hints;
    else if (text == "autoFill")
        kind = BundleKind::AutoFill;
    else
        return false;
    return true;
}

// b is filled field by field, so after a false return it may be half set and must not be used.
bool loadBundle(Problems& check, const json& value, const std::string& entry, const std::string& picturesDir,
                StoreBundle& b) {
    if (!value.is_object()) return check.fail(entry, "expected an object");
    if (!check.text(value, "name", entry, b.name)) return false;
    if (!check.text(value, "picture", entry, b.picture)) return false;
    // Checked before it becomes part of a path, so content cannot name files elsewhere.
    if (!isPictureName(b.picture) && !isOwnPictureName(b.picture))
        return check.fail(entry + ".picture", "\"" + b.picture + "\" is not a picture name");
    // The game's own names carry their folder, "ui/", so they are joined to the parent:
    // "root/assets/pictures" gives "root/assets", then "ui/" and the name. picturesDir must not
    // end in a slash, or parent_path would strip only that slash.
    const auto dir = isOwnPictureName(b.picture) ? std::filesystem::path(picturesDir).parent_path()
                                                 : std::filesystem::path(picturesDir);
    if (!engine::late::present((dir / (b.picture + ".svg")).string()))
        return check.fail(entry + ".picture", "picture \"" + b.picture + "\" not found in " + picturesDir);
    const auto amount = value.find("amount");
    if (amount == value.end()) return check.fail(entry + ".amount", "missing");
    // 0, 2.5, "10" as text and 2147483648 all end in this one message.
    if (!wholeNumber(*amount, 1, std::numeric_limits<int32_t>::max()))
        return check.fail(entry + ".amount", "expected a whole number above 0, found " + amount->dump());
    // Safe to dereference, because the same call with the same limits has just returned a value.
    b.amount = static_cast<int32_t>(*wholeNumber(*amount, 1, std::numeric_limits<int32_t>::max()));
    // The price is text here, unlike the shop's whole-number prices, so a bare number in the file
    // is refused.
    if (!check.text(value, "price", entry, b.price)) return false;
    std::string kind;
    if (!check.text(value, "kind", entry, kind)) return false;
    if (!kindFromText(kind, b.kind))
        return check.fail(entry + ".kind", "\"" + kind + "\" is not one of coins, hints, autoFill");
    return true;
}

} // namespace

// A role that is not in the table gives an empty string rather than an error; loadGameData
// separately refuses content that lacks a role the screens need.
std::string MenuContent::uiPicture(const std::string& role) const {
    const auto it = ui.find(role);
    return it == ui.end() ? std::string() : it->second;
}

static bool loadMenuSettingsChecked(const std::string& path, MenuSettings& out, std::string& error) {
    Problems check(path);
    MenuSettings s;
    const auto doc = check.parseObject();
    // The chain stops at the first bad field, so hostOnly sees storeHost only after it has passed
    // as a web address.
    const bool ok = doc && check.address(*doc, "privacyPolicyUrl", s.privacyPolicyUrl) &&
                    check.address(*doc, "termsUrl", s.termsUrl) &&
                    check.address(*doc, "moreGamesUrl", s.moreGamesUrl) &&
                    check.address(*doc, "storeHost", s.storeHost) &&
                    (hostOnly(s.storeHost) ||
                     check.fail("storeHost", "expected a scheme and host only, e.g. \"https://play.google.com\""));
    if (!ok) {
        error = check.error();
        return false;
    }
    out = std::move(s);
    return true;
}

bool loadMenuSettings(const std::string& path, MenuSettings& out, std::string& error) {
    return guarded(path, error, [&] { return loadMenuSettingsChecked(path, out, error); });
}

static bool loadStoreBundlesChecked(const std::string& path, const std::string& picturesDir,
                                    std::vector<StoreBundle>& out, std::string& error) {
    Problems check(path);
    std::vector<StoreBundle> loaded;
    const auto doc = check.parseObject();
    bool ok = static_cast<bool>(doc);
    if (ok) {
        const auto bundles = doc->find("bundles");
        if (bundles == doc->end())
            ok = check.fail("bundles", "missing");
        else if (!bundles->is_array() || bundles->empty())
            ok = check.fail("bundles", "expected a non-empty array");
        // ok must be tested before the size: when "bundles" is missing, the iterator is the end
        // and may not be dereferenced.
        for (size_t i = 0; ok && i < bundles->size(); ++i) {
            StoreBundle b;
            ok = loadBundle(check, (*bundles)[i], "bundles[" + std::to_string(i) + "]", picturesDir, b);
            // A bundle that failed is added as well, but ok is false then, so the whole list is
            // dropped below.
            loaded.push_back(std::move(b));
        }
    }
    if (!ok) {
        error = check.error();
        return false;
    }
    out = std::move(loaded);
    return true;
}

bool loadStoreBundles(const std::string& path, const std::string& picturesDir, std::vector<StoreBundle>& out,
                      std::string& error) {
    return guarded(path, error, [&] { return loadStoreBundlesChecked(path, picturesDir, out, error); });
}

// Collects into a local MenuContent, so a failure in a later file leaves out without the parts
// already read.
bool loadMenuContent(const std::string& root, MenuContent& out, std::string& error) {
    const std::string pictures = root + "/assets/pictures";
    MenuContent c;
    if (!loadMenuSettings(root + "/content/settings.json", c.settings, error)) return false;
    if (!loadStoreBundles(root + "/content/store.json", pictures, c.bundles, error)) return false;
    if (!loadUiPictures(root + "/content/ui.json", pictures, c.ui, error)) return false;
    ShopContent shop;
    if (!loadShopContent(root + "/content/wallpapers.json", root, shop, error)) return false;
    // Empty when ui.json names no "music" picture, and the tracks then carry an empty icon.
    const std::string trackIcon = c.uiPicture("music");
    // Values go by position: the fourth is the sound clip, empty for wallpapers and filled for
    // tracks below. Both loops keep the file's order, which matters because gift ids are indexes
    // into these lists.
    for (const auto& w : shop.wallpapers) c.wallpapers.push_back({w.name, w.picture, w.price, "", w.thumbnail});
    for (const auto& t : shop.tracks) c.tracks.push_back({t.name, trackIcon, t.price, t.clip});
    out = std::move(c);
    return true;
}

} // namespace content
