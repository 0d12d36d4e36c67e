// The desktop notifier against a real session bus: a private dbus-daemon and
// the test notification daemon, started per test.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "platform/services/DbusNotifier.h"

extern char** environ;

namespace {

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Waits for the event itself; the ceiling is only there so that a lost event
// fails the test rather than hangs it, and holds on a loaded machine.
template <class F>
bool waitFor(F done, int ms = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A session bus of our own, with DBUS_SESSION_BUS_ADDRESS pointing at it.
class PrivateBus : public ::testing::Test {
protected:
    storetest::TempDir dir;
    std::string socket = dir.file("bus");
    std::string received = dir.file("received.jsonl");
    pid_t bus = -1, sink = -1;
    std::string savedAddress;
    bool hadAddress = false;

    void SetUp() override {
        const char* old = getenv("DBUS_SESSION_BUS_ADDRESS");
        hadAddress = old != nullptr;
        if (hadAddress) savedAddress = old;
        bus = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket});
        ASSERT_GT(bus, 0) << "dbus-daemon not found (tools/setup.sh installs it)";
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); })) << "the bus did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    }
    void startSink(bool refuse = false) {
        std::vector<std::string> args = {NOTIFICATION_SINK, "--out", received};
        if (refuse) args.push_back("--refuse");
        sink = spawn(args);
        ASSERT_GT(sink, 0);
        // Owned once it answers: probe with a notification it will record or refuse.
        platform::DbusNotifier probe;
        ASSERT_TRUE(waitFor([&] {
            std::string why = probe.show({"probe", "probe", "", "", {}});
            return why.find("no notification daemon") == std::string::npos;
        }));
        std::filesystem::remove(received);
    }
    void TearDown() override {
        stop(sink);
        stop(bus);
        if (hadAddress) {
            setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
};

TEST_F(PrivateBus, ShowsTitleTextAppNameAndIconThroughTheDaemon) {
    startSink();
    platform::DbusNotifier notifier;
    platform::DesktopNotification n;
    n.appName = "Pictolink";
    n.title = "Your pictures miss you";
    n.text = "Two new boards are waiting \xF0\x9F\x98\x8D";
    n.iconPath = "/opt/pictolink/assets/notifications/icon_0.png";
    n.importance = engine::NotificationImportance::High;
    EXPECT_EQ(notifier.show(n), "");
    // The start-up probe may still land in the file on a slow machine: pick our line by its title.
    std::string line;
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& l : lines(received)) {
            // Only a whole line: the sink may be halfway through writing it.
            if (l.find("\"summary\": \"probe\"") == std::string::npos && !l.empty() && l.back() == '}') line = l;
        }
        return !line.empty();
    }));
    EXPECT_NE(line.find("\"app_name\": \"Pictolink\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"summary\": \"Your pictures miss you\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"body\": \"Two new boards are waiting \xF0\x9F\x98\x8D\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"image_path\": \"/opt/pictolink/assets/notifications/icon_0.png\""), std::string::npos)
        << line;
    EXPECT_NE(line.find("\"app_icon\": \"file:///opt/pictolink/assets/notifications/icon_0.png\""), std::string::npos)
        << line;
    EXPECT_NE(line.find("\"urgency\": 1"), std::string::npos) << line;
}

TEST_F(PrivateBus, SaysWhyWhenNoDaemonOrARefusalOrTheBusGoesAway) {
    platform::DbusNotifier notifier;
    EXPECT_EQ(notifier.show({"Pictolink", "t", "x", "", {}}), "no notification daemon on the session bus");
    startSink(/*refuse=*/true);
    std::string why = notifier.show({"Pictolink", "t", "x", "", {}});
    EXPECT_NE(why.find("refused"), std::string::npos) << why;
    EXPECT_NE(why.find("notifications are switched off"), std::string::npos) << why;
    stop(sink);
    sink = -1;
    stop(bus);
    bus = -1;
    why = notifier.show({"Pictolink", "t", "x", "", {}});
    EXPECT_FALSE(why.empty());
    // Still alive: the bus going away does not end the process.
    EXPECT_FALSE(notifier.show({"Pictolink", "t", "x", "", {}}).empty());
}

} // namespace
