#include "Flags.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace app {

const char* const kUsage =
    "usage: pictolink [options]\n"
    "  --headless           no window or sound: fixed 1/60 s steps as fast as possible\n"
    "  --screenshot FILE    write a PNG of the screen at --at seconds, then exit\n"
    "  --at SECONDS         game time of the screenshot (default 2)\n"
    "  --quit-after SECONDS exit after this much game time\n"
    "  --data-dir DIR       folder of the save (default ~/.local/share/pictolink)\n"
    "  --assets DIR         folder that holds assets/ and content/ (default the source tree)\n"
    "  --scene NAME         start at this scene instead of the first one\n"
    "  --seed N             seed of the random source\n"
    "  --level N            play level N in the puzzle scene, for trying a level out; winning or\n"
    "                       skipping it stores N + 1 as the save's level (use a scratch --data-dir)\n"
    "  --fullscreen         fill the screen\n"
    "  --renderer KIND      auto (default), software or gpu\n"
    "  --size WxH           window size (headless: screenshot size, default 1080x1920)\n"
    "  --device-memory MB   play as a device with this much memory (1024 or less: no ads)\n"
    "  --log-focus          print each move of the keyboard focus (for scripted keyboard play)\n"
    "  --notifications      print the scheduled notifications and exit\n"
    "  --deliver-notifications  show the notifications that are due and exit (for a timer)\n"
    "  --help               show this text\n";

namespace {

bool parseSeconds(const std::string& s, double& out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v) || v < 0) return false;
    out = v;
    return true;
}

bool parseUnsigned(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool parseSize(std::string_view text, std::pair<int, int>& out) {
    size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint64_t w = 0, h = 0;
    if (!parseUnsigned(text.substr(0, x), w) || !parseUnsigned(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    out = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

// A flag that takes a value: what it needs, and how the value goes into the options.
struct ValueRule {
    const char* name;
    const char* needs;
    bool (*apply)(const std::string& text, Options& o);
};

bool nonEmpty(const std::string& text, std::string& out) {
    if (text.empty()) return false;
    out = text;
    return true;
}

const ValueRule kValueRules[] = {
    {"screenshot", "a file name", [](const std::string& t, Options& o) { return nonEmpty(t, o.screenshot); }},
    {"at", "a number of seconds", [](const std::string& t, Options& o) { return parseSeconds(t, o.at); }},
    {"quit-after", "a number of seconds",
     [](const std::string& t, Options& o) {
         double s = 0;
         if (!parseSeconds(t, s)) return false;
         o.quitAfter = s;
         return true;
     }},
    {"data-dir", "a folder", [](const std::string& t, Options& o) { return nonEmpty(t, o.dataDir); }},
    {"assets", "a folder", [](const std::string& t, Options& o) { return nonEmpty(t, o.assets); }},
    {"scene", "a scene name", [](const std::string& t, Options& o) { return nonEmpty(t, o.scene); }},
    {"seed", "a whole number",
     [](const std::string& t, Options& o) {
         uint64_t seed = 0;
         if (!parseUnsigned(t, seed)) return false;
         o.seed = seed;
         return true;
     }},
    {"level", "a level number from 1",
     [](const std::string& t, Options& o) {
         uint64_t level = 0;
         if (!parseUnsigned(t, level) || level == 0 || level > 1000000) return false;
         o.level = static_cast<int>(level);
         return true;
     }},
    {"renderer", "auto, software or gpu",
     [](const std::string& t, Options& o) {
         if (t != "auto" && t != "software" && t != "gpu") return false;
         o.renderer = t;
         return true;
     }},
    {"device-memory", "a number of megabytes",
     [](const std::string& t, Options& o) {
         uint64_t mb = 0;
         if (!parseUnsigned(t, mb) || mb > 16u * 1024 * 1024) return false;
         o.deviceMemory = static_cast<int>(mb);
         return true;
     }},
    {"size", "WIDTHxHEIGHT, for example 540x960",
     [](const std::string& t, Options& o) {
         std::pair<int, int> size;
         if (!parseSize(t, size)) return false;
         o.size = size;
         return true;
     }},
};

std::string needsText(const ValueRule& rule) { return std::string("--") + rule.name + " needs " + rule.needs; }

// The flags that take no value, and where each one lands.
struct SwitchRule {
    const char* name;
    bool Options::*field;
};

const SwitchRule kSwitchRules[] = {
    {"headless", &Options::headless},
    {"fullscreen", &Options::fullscreen},
    {"log-focus", &Options::logFocus},
    {"notifications", &Options::listNotifications},
    {"deliver-notifications", &Options::deliverNotifications},
};

} // namespace

// The words are read in order; the first fault or --help ends the reading. A value
// is the next word whatever it looks like, or follows an equals sign (--at=3).
FlagsRead readFlags(int argc, const char* const* argv, Options& o) {
    auto bad = [](const std::string& why) { return FlagsRead{2, "", "pictolink: " + why + "\n" + kUsage}; };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h") return {0, kUsage, ""};
        if (word.size() < 3 || word.substr(0, 2) != "--") return bad("unknown option '" + std::string(word) + "'");
        const std::string_view flag = word.substr(2);
        const size_t equals = flag.find('=');
        const std::string_view name = flag.substr(0, equals);
        const SwitchRule* toggle = nullptr;
        for (const SwitchRule& rule : kSwitchRules)
            if (name == rule.name) toggle = &rule;
        if (toggle && equals == std::string_view::npos) {
            o.*(toggle->field) = true;
            continue;
        }
        const ValueRule* rule = nullptr;
        for (const ValueRule& r : kValueRules)
            if (name == r.name) rule = &r;
        if (!rule) return bad("unknown option '" + std::string(word) + "'");
        std::string value;
        if (equals != std::string_view::npos) {
            value = std::string(flag.substr(equals + 1));
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return bad(needsText(*rule));
        }
        if (!rule->apply(value, o)) return bad(needsText(*rule));
    }
    return {};
}

} // namespace app
