#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Services.h"
#include "platform/services/LocalDeviceInfo.h"
#include "platform/services/MemoryAnalytics.h"
#include "platform/store/DataDir.h"
#include "platform/store/MemoryStore.h"

namespace {

TEST(IsWebAddress, AcceptsOnlyHttpAndHttpsWithAHost) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.com", true},
        {"http://example.com/privacy?x=1#top", true},
        {"HTTPS://Example.com", true},
        {"hTTp://a", true},
        {"https://user@example.com:8080/p", true},
        {"https://[::1]:8443/", true},
        {"http://", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:80/", false},
        {"https://user@/x", false},
        {"https://[]/", false},
        {"https:/example.com", false},
        {"https:example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"market://details?id=com.pictolink.game", false},
        {"httpx://example.com", false},
        {"", false},
        {" https://x", false},
        {"https://a b", false},
        {"https://x ", false},
        {"https://x\n", false},
        {"https://x/\tpath", false},
        {"https://x/\x7f", false},
        {"https://x/\x1b[2J", false},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::isWebAddress(c.url), c.ok) << '"' << c.url << '"';
    EXPECT_FALSE(engine::isWebAddress(std::string("https://x\0.evil", 15))) << "zero byte inside";
}

class LogSwitch : public ::testing::Test {
protected:
    std::vector<std::string> lines;
    void SetUp() override {
        engine::Log::setSink([this](const std::string& text) { lines.push_back(text); });
    }
    void TearDown() override {
        engine::Log::setSink({});
        engine::Log::setEnabled(true);
    }
};

TEST_F(LogSwitch, OffSilencesTheSinkAndOnRestoresIt) {
    EXPECT_TRUE(engine::Log::enabled());
    engine::Log::line("GIFT ID__3");
    engine::Log::setEnabled(false);
    EXPECT_FALSE(engine::Log::enabled());
    engine::Log::line("hidden");
    engine::Log::setEnabled(true);
    engine::Log::line("shown");
    EXPECT_EQ(lines, (std::vector<std::string>{"GIFT ID__3", "shown"}));
}

TEST_F(LogSwitch, EmptySinkWritesLinesToStderr) {
    engine::Log::setSink({});
    ::testing::internal::CaptureStderr();
    engine::Log::line("to stderr");
    engine::Log::setEnabled(false);
    engine::Log::line("not this");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\n");
    EXPECT_TRUE(lines.empty());
}

TEST_F(LogSwitch, ASinkMayLogWithoutDeadlock) {
    engine::Log::setSink([this](const std::string& text) {
        lines.push_back(text);
        if (text == "outer") engine::Log::setSink([this](const std::string& t) { lines.push_back("new:" + t); });
    });
    engine::Log::line("outer");
    engine::Log::line("after");
    EXPECT_EQ(lines, (std::vector<std::string>{"outer", "new:after"}));
}

TEST(ServicesRegistry, StartsEmptyAndResetClearsEverySlot) {
    engine::Services::reset();
    platform::MemoryStore store;
    platform::MemoryAnalytics analytics;
    platform::LocalDeviceInfo device("com.pictolink.game", "Pictolink");
    EXPECT_EQ(engine::Services::urls, nullptr);
    engine::Services::store = &store;
    engine::Services::analytics = &analytics;
    engine::Services::device = &device;
    EXPECT_EQ(&engine::Services::store.get(), &store);
    engine::Services::reset();
    EXPECT_TRUE(engine::Services::store.inMemory());
    EXPECT_NE(&engine::Services::store.get(), &store);
    EXPECT_EQ(engine::Services::analytics, nullptr);
    EXPECT_EQ(engine::Services::urls, nullptr);
    EXPECT_EQ(engine::Services::device, nullptr);
}

TEST(ServicesRegistry, TheStoreIsNeverAbsentAndItsInMemoryOneStartsEmptyAfterReset) {
    engine::Services::reset();
    engine::Services::store->setInt("Score", 12);
    EXPECT_EQ(engine::Services::store->getInt("Score", 0), 12) << "kept for the rest of the run";
    platform::MemoryStore save;
    engine::Services::store = &save;
    EXPECT_FALSE(save.hasKey("Score")) << "nothing of the in-memory store reaches an installed one";
    engine::Services::store = nullptr;
    EXPECT_TRUE(engine::Services::store.inMemory());
    EXPECT_EQ(engine::Services::store->getInt("Score", 0), 12);
    engine::Services::reset();
    EXPECT_FALSE(engine::Services::store->hasKey("Score")) << "a new run starts from an empty store";
}

TEST(LocalDeviceInfo, MemTotalParsing) {
    const struct {
        const char* text;
        int mb;
    } cases[] = {
        {"MemTotal:        8048576 kB\nMemFree:  100 kB\n", 7859},
        {"MemFree:  100 kB\nMemTotal: 1048576 kB\n", 1024},
        {"MemTotal: 1048575 kB\n", 1023}, // the ad cut-off is "1024 MB or less": round down
        {"MemFree: 100 kB\n", -1},
        {"MemTotal: lots\n", -1},
        {"MemTotal: 5 MB\n", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::memTotalMB(c.text), c.mb) << c.text;
}

TEST(LocalDeviceInfo, ReportsThisMachineAndItsSettings) {
    platform::LocalDeviceInfo device("com.pictolink.game", "Pictolink");
    EXPECT_GT(device.memoryMB(), 0);
    EXPECT_FALSE(device.osText().empty());
    EXPECT_EQ(device.appIdentifier(), "com.pictolink.game");
    EXPECT_EQ(device.productName(), "Pictolink");
    (void)device.networkReachable(); // depends on the machine; must only answer
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDir, FollowsXdgThenHome) {
    const struct {
        std::optional<std::string> xdg;
        std::string want;
    } cases[] = {
        {"/data/xdg", "/data/xdg/pictolink"},
        {std::nullopt, "/home/player/.local/share/pictolink"},
        {"", "/home/player/.local/share/pictolink"},
        {"relative/dir", "/home/player/.local/share/pictolink"},
    };
    ScopedEnv home("HOME", "/home/player");
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(platform::defaultDataDir(), c.want) << c.xdg.value_or("<unset>");
    }
    EXPECT_EQ(platform::savePath("/d/pictolink"), "/d/pictolink/save.db");
}

} // namespace
