// The outbox of play events in the save and the uploads that empty it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "platform/services/AnalyticsOutbox.h"
#include "platform/services/AnalyticsUploader.h"
#include "platform/services/CurlPost.h"
#include "platform/store/SqliteStore.h"

using platform::AnalyticsOutbox;
using platform::AnalyticsUploader;
using platform::EventPost;
using storetest::TempDir;

namespace {

// A save on disk with an outbox over it, reopened as a new run would.
struct Save {
    // Members are destroyed in reverse order: the outbox, then the store, and the folder last,
    // once nothing in the test uses the file.
    TempDir dir;
    std::unique_ptr<platform::SqliteStore> store;
    // Clock in milliseconds that moves only when a test changes it; the outbox reads it through
    // this, so a Save must stay where it was built.
    int64_t now = 1'700'000'000'000;
    std::unique_ptr<AnalyticsOutbox> outbox;

    explicit Save(int64_t cap = AnalyticsOutbox::kDefaultCap) { reopen(cap); }
    void reopen(int64_t cap = AnalyticsOutbox::kDefaultCap) {
        // Both old objects go before the file is opened again, the outbox ahead of the store whose
        // database it was given. Consent is then given anew, so a reopen after a withdrawal counts
        // as a fresh yes.
        outbox.reset();
        store.reset();
        store = platform::SqliteStore::open(dir.file("save.db"), nullptr);
        outbox = std::make_unique<AnalyticsOutbox>(
            store->database(), [this] { return now; }, nullptr, cap);
        outbox->setConsent(true);
    }
    // Records two events, both with the status "start"; the kind the outbox gives them follows the
    // name instead, so "Complete" becomes complete and "Failed" becomes fail.
    void play(int level, const char* end = "Complete") {
        outbox->progressionEvent("start", " Level " + std::to_string(level) + " Start");
        outbox->progressionEvent("start", " Level " + std::to_string(level) + " " + end);
    }
};

std::vector<int64_t> seqs(const std::vector<platform::OutboxEvent>& events) {
    std::vector<int64_t> out;
    for (const auto& e : events) out.push_back(e.seq);
    return out;
}

TEST(AnalyticsOutbox, EventsAreNumberedPerInstallAcrossRunsAndKeepTheirLevel) {
    Save save;
    save.play(1);
    save.outbox->designEvent("Hint used");
    const std::string install = save.outbox->installId();
    const std::string firstSession = save.outbox->sessionId();
    ASSERT_EQ(install.size(), 32u);
    EXPECT_EQ(install.find_first_not_of("0123456789abcdef"), std::string::npos);

    save.reopen();
    save.play(2, "Failed");
    auto events = save.outbox->batch(500);
    ASSERT_EQ(events.size(), 5u);
    // Two from play(1), one hint and two from play(2): the count runs on over the reopen instead
    // of starting at 1 again.
    EXPECT_EQ(seqs(events), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(save.outbox->installId(), install) << "the install keeps its id";
    EXPECT_EQ(events[0].sessionId, firstSession);
    EXPECT_NE(events[3].sessionId, firstSession) << "each run is a session of its own";
    EXPECT_EQ(events[1].kind, "complete");
    EXPECT_EQ(events[2].kind, "design");
    EXPECT_EQ(events[2].level, 1) << "a power-up belongs to the level in play";
    EXPECT_EQ(events[4].kind, "fail");
    EXPECT_EQ(events[4].level, 2);
    EXPECT_EQ(events[4].name, " Level 2 Failed");

    Save other;
    other.play(1);
    EXPECT_NE(other.outbox->installId(), install);
}

// Declining, or withdrawing in the settings, leaves nothing behind: no events
// and no id that a later yes would carry on.
TEST(AnalyticsOutbox, WithdrawnConsentDeletesTheEventsAndTheInstallId) {
    Save save;
    save.play(1);
    const std::string install = save.outbox->installId();
    save.outbox->setConsent(false);
    save.outbox->progressionEvent("start", " Level 2 Start");
    EXPECT_EQ(save.outbox->pending(), 0);
    EXPECT_TRUE(save.outbox->batch(500).empty());

    save.reopen(); // consents again
    EXPECT_EQ(save.outbox->pending(), 0) << "nothing of the withdrawn install came back from the file";
    save.play(3);
    EXPECT_NE(save.outbox->installId(), install);
    // A new id starts its own numbering, so the first event after the new yes is 1 again, not 3.
    EXPECT_EQ(save.outbox->batch(500).front().seq, 1);
}

// The game's start says no (a player who declined) before anything is
// recorded: what an earlier run kept still goes.
TEST(AnalyticsOutbox, AStartWithoutConsentDeletesWhatAnEarlierRunKept) {
    Save save;
    save.play(1);
    ASSERT_EQ(save.outbox->pending(), 2);
    // A second outbox over the store that is still open stands for the next start, with two events
    // already in the file.
    save.outbox = std::make_unique<AnalyticsOutbox>(
        save.store->database(), [] { return int64_t{0}; }, nullptr, AnalyticsOutbox::kDefaultCap);
    save.outbox->setConsent(false);
    // The yes that follows shows the events were deleted by the no, not merely hidden while
    // consent was missing.
    save.outbox->setConsent(true);
    EXPECT_EQ(save.outbox->pending(), 0);
}

TEST(AnalyticsOutbox, TheCapDropsTheOldestAndALaterEventCountsThem) {
    Save save(100);
    // With a cap of 100, events 1 to 4 fall out and 5 to 104 stay.
    for (int level = 1; level <= 52; ++level) save.play(level); // 104 events
    EXPECT_EQ(save.outbox->pending(), 100);
    auto events = save.outbox->batch(500);
    // The 100 kept events plus one record of kind dropped that carries the count of 4.
    ASSERT_EQ(events.size(), 101u);
    EXPECT_EQ(events.front().seq, 5) << "the four oldest went";
    EXPECT_EQ(events.back().kind, "dropped");
    EXPECT_EQ(events.back().dropped, 4);
    // The list includes the dropped record, so removing it also settles the loss; the next batch
    // holds the two events of level 53 alone.
    save.outbox->remove(seqs(events));
    save.play(53);
    events = save.outbox->batch(500);
    ASSERT_EQ(events.size(), 2u) << "the drop is counted once";
    EXPECT_EQ(events[0].kind, "start");
}

// What leaves the device: the fields of the event format and nothing else.
TEST(AnalyticsOutbox, AnUploadLineHoldsTheEventFormatOnly) {
    Save save;
    // The quotes and the line break test the escaping: an unescaped newline would split the event
    // over two lines of the upload.
    save.outbox->progressionEvent("start", " Level 7 \"Start\"\n");
    save.outbox->progressionEvent("start", " Level 7 Start");
    auto events = save.outbox->batch(500);
    ASSERT_EQ(events.size(), 2u);
    const auto line = nlohmann::json::parse(save.outbox->jsonLine(events[1], save.now + 5));
    std::set<std::string> keys;
    for (const auto& [k, v] : line.items()) keys.insert(k);
    EXPECT_EQ(keys, (std::set<std::string>{"v", "install_id", "seq", "session_id", "kind", "status", "name", "level",
                                           "client_ms", "sent_ms", "dropped"}));
    EXPECT_EQ(line["v"], 1);
    EXPECT_EQ(line["install_id"], save.outbox->installId());
    EXPECT_EQ(line["level"], 7);
    EXPECT_EQ(line["client_ms"], save.now);
    EXPECT_EQ(line["sent_ms"], save.now + 5);
    EXPECT_EQ(nlohmann::json::parse(save.outbox->jsonLine(events[0], 0))["name"], " Level 7 \"Start\"\n");
}

// A post whose answers the test gives.
class FakePost : public EventPost {
public:
    std::vector<std::string> bodies;
    std::deque<Result> answers;
    int cancels = 0;
    bool answerNow = true;
    void start(std::string body) override { bodies.push_back(std::move(body)); }
    // No value means the request is still running, either because answerNow holds the answers back
    // or because none is queued. The fake does not check that start() came first.
    std::optional<Result> finished() override {
        if (!answerNow || answers.empty()) return std::nullopt;
        Result r = answers.front();
        answers.pop_front();
        return r;
    }
    void cancel() override { ++cancels; }
    void answer(int status, int times = 1) {
        // Status 0 stands for a request that got no HTTP answer, so it alone carries an error
        // text.
        for (int i = 0; i < times; ++i) answers.push_back({status, status == 0 ? "refused" : ""});
    }
};

// The base is built first, so the uploader can take the outbox and the clock; post comes before
// uploader because the uploader is given a reference to it. The uploader stays tied to this
// outbox, so reopen() must not be called on an Upload.
struct Upload : Save {
    FakePost post;
    double jitter = 0.5;
    AnalyticsUploader uploader{*outbox, post, [this] { return now; }, {}, [this] { return jitter; }};
    // Polls once a second of the clock for ms.
    void run(int64_t ms) {
        // run(29000) polls at 0, 1000 and so on to 28000, then once more after the loop at 29000,
        // which leaves the clock exactly ms further on.
        for (int64_t t = 0; t < ms; t += 1000) {
            uploader.poll();
            now += 1000;
        }
        uploader.poll();
    }
    std::vector<int64_t> seqsIn(size_t body) const {
        std::vector<int64_t> out;
        std::string line;
        for (char c : post.bodies.at(body)) {
            if (c != '\n') {
                line += c;
                continue;
            }
            out.push_back(nlohmann::json::parse(line)["seq"].get<int64_t>());
            line.clear();
        }
        return out;
    }
    size_t linesIn(size_t body) const {
        const std::string& b = post.bodies.at(body);
        return static_cast<size_t>(std::count(b.begin(), b.end(), '\n'));
    }
};

TEST(AnalyticsUploader, BatchesGoEveryIntervalAtMost500AtATimeAndAtOnceOnPause) {
    Upload u;
    for (int level = 1; level <= 600; ++level) u.play(level); // 1200 events
    u.post.answer(200, 3);
    u.run(29000);
    EXPECT_TRUE(u.post.bodies.empty()) << "nothing before the first interval";
    // These polls cover 29 to 39 seconds after the start, and the first interval ends within them.
    u.run(10000);
    ASSERT_EQ(u.post.bodies.size(), 3u) << "a backlog goes batch after batch";
    EXPECT_EQ(u.linesIn(0), 500u);
    EXPECT_EQ(u.linesIn(1), 500u);
    EXPECT_EQ(u.linesIn(2), 200u);
    EXPECT_EQ(u.outbox->pending(), 0);

    u.play(601);
    u.post.answer(200);
    u.run(5000);
    EXPECT_EQ(u.post.bodies.size(), 3u) << "the next batch waits for the interval";
    u.uploader.flushSoon();
    // The first poll sends, the second collects the answer and removes the events.
    u.uploader.poll();
    u.uploader.poll();
    ASSERT_EQ(u.post.bodies.size(), 4u) << "a pause sends at once";
    EXPECT_EQ(u.outbox->pending(), 0);
}

// Events leave only on a 2xx; failures wait longer each time, with jitter,
// and a refusal that a retry cannot mend waits the longest.
TEST(AnalyticsUploader, OnlyA2xxRemovesAndFailuresBackOff) {
    // The waits fit a step times (0.5 + jitter / 2): at 0.5 that is 0.75, so a 2000 ms step gives
    // 1500 and the longest step of 300000 gives 225000.
    struct Case {
        int status;
        bool removed;
        int64_t firstWaitMs; // before the retry, at jitter 0.5 (three quarters of the step)
    };
    for (const Case c :
         {Case{200, true, 0}, Case{204, true, 0}, Case{0, false, 1500}, Case{429, false, 1500}, Case{500, false, 1500},
          Case{503, false, 1500}, Case{400, false, 225000}, Case{401, false, 225000}}) {
        SCOPED_TRACE(c.status);
        Upload u;
        u.play(1);
        u.post.answer(c.status);
        u.uploader.flushSoon();
        u.uploader.poll();
        u.uploader.poll();
        ASSERT_EQ(u.post.bodies.size(), 1u);
        EXPECT_EQ(u.outbox->pending(), c.removed ? 0 : 2);
        if (c.removed) continue;
        EXPECT_EQ(u.uploader.msUntilNextCheck(), c.firstWaitMs);
        u.uploader.flushSoon(); // a pause does not cut the back-off short
        u.uploader.poll();
        EXPECT_EQ(u.post.bodies.size(), 1u);
    }
}

TEST(AnalyticsUploader, BackOffDoublesUpToItsCapAndEndsWithASuccess) {
    Upload u;
    u.play(1);
    // Close to the top of the jitter range, the waits come out at nearly the full step: 2000 times
    // 0.9995 is 1999, inside the tolerance of 2.
    u.jitter = 0.999;
    // Twelve failures give twelve waits, then the success ends the loop. The steps double from 2
    // seconds to 256 at the eighth and would reach 512 at the ninth, so from there the cap of 300
    // holds.
    u.post.answer(503, 12);
    u.post.answer(200);
    std::vector<int64_t> waits;
    u.uploader.flushSoon();
    while (u.outbox->pending() > 0 && waits.size() < 20) {
        u.uploader.poll();
        u.uploader.poll();
        if (u.outbox->pending() == 0) break;
        waits.push_back(u.uploader.msUntilNextCheck());
        u.now += waits.back();
    }
    ASSERT_EQ(waits.size(), 12u);
    EXPECT_NEAR(waits[0], 2000, 2);
    EXPECT_NEAR(waits[1], 4000, 4);
    EXPECT_NEAR(waits[2], 8000, 8);
    EXPECT_NEAR(waits.back(), 300000, 300) << "capped at five minutes";
    EXPECT_EQ(u.post.bodies.size(), 13u);
    EXPECT_EQ(u.seqsIn(0), u.seqsIn(12)) << "the retry sends the same events";
}

// A day without network: the tries thin out to one every few minutes, and
// the backlog goes out whole, batch after batch, once the network is back.
TEST(AnalyticsUploader, ADayOfflineEndsWithTheWholeBacklogSent) {
    Upload u;
    for (int level = 1; level <= 400; ++level) u.play(level); // 800 events over the day
    const int64_t day = 24 * 3600 * 1000LL;
    const int64_t back = u.now + day;
    int offline = 0;
    while (u.now < back) {
        // One fresh refusal per step: an answer left over from a step without a try must not pile
        // up.
        u.post.answers.clear();
        u.post.answer(0);
        const size_t before = u.post.bodies.size();
        u.uploader.poll();
        u.uploader.poll();
        if (u.post.bodies.size() > before) ++offline;
        u.now += 10000;
    }
    // The bounds are 720 and 144 tries. Waits of about 225 seconds, met at steps of 10, come to
    // some 375 over the day.
    EXPECT_LT(offline, 24 * 60 / 2) << "no more than a try every two minutes or so over the day";
    EXPECT_GT(offline, 24 * 60 / 5 / 2);
    EXPECT_EQ(u.outbox->pending(), 800);
    u.post.answers.clear();
    u.post.answer(200, 2);
    const size_t before = u.post.bodies.size();
    // Five minutes cover the longest back-off still running, and the extra five seconds leave
    // polls for both batches, 500 events and then 300.
    u.run(5 * 60 * 1000 + 5000);
    EXPECT_EQ(u.post.bodies.size() - before, 2u);
    EXPECT_EQ(u.outbox->pending(), 0);
}

TEST(AnalyticsUploader, WithdrawnConsentStopsTheRequestInFlightAndEverythingAfter) {
    Upload u;
    u.play(1);
    // Held answers keep the request open, so the withdrawal meets it in flight.
    u.post.answerNow = false;
    u.uploader.flushSoon();
    u.uploader.poll();
    ASSERT_TRUE(u.uploader.inFlight());
    u.outbox->setConsent(false);
    u.uploader.poll();
    EXPECT_EQ(u.post.cancels, 1);
    EXPECT_FALSE(u.uploader.inFlight());
    u.run(120000);
    EXPECT_EQ(u.post.bodies.size(), 1u);
}

TEST(AnalyticsUploader, ExitDrainsWhatWaitsButNotThroughABackOff) {
    Upload u;
    for (int level = 1; level <= 300; ++level) u.play(level);
    // 600 events make two posts, 500 and 100, and drain sends both without waiting for an
    // interval.
    u.post.answer(200, 2);
    EXPECT_TRUE(u.uploader.drain(2000));
    EXPECT_EQ(u.post.bodies.size(), 2u);
    EXPECT_EQ(u.outbox->pending(), 0);

    u.play(301);
    u.post.answer(503);
    EXPECT_FALSE(u.uploader.drain(2000));
    EXPECT_EQ(u.post.bodies.size(), 3u) << "one try, then the server's wish for quiet stands";
    EXPECT_EQ(u.outbox->pending(), 2);
}

} // namespace

namespace {

// A listener that accepts and never answers: a collector that hangs.
class SilentServer {
public:
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and the system picks a free port; getsockname reads back which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        // Nothing calls accept: the kernel completes connections from the backlog by itself, so
        // the client connects and its TLS handshake then waits for a reply.
        listen(fd_, 4);
    }
    ~SilentServer() { close(fd_); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/v1/events"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(CurlPost, AnswersWhatFailedAndGivesUpAHangingRequestAtOnce) {
    {
        platform::CurlPost post({"http://127.0.0.1:9/v1/events", "", "", 2000});
        post.start("{}\n");
        post.waitFor(5000);
        auto r = post.finished();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 0);
        EXPECT_NE(r->error.find("https"), std::string::npos) << "plain http is never used: " << r->error;
    }
    SilentServer server;
    platform::CurlPost post({server.url(), "", "", 60000});
    post.start("{}\n");
    // Gives the request time to get under way, so cancel() has to break off a running transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(post.finished()) << "still waiting for the collector";
    const auto began = std::chrono::steady_clock::now();
    post.cancel();
    post.waitFor(10000);
    // The limit is half the time waitFor would allow, so a cancel that only let the wait run out
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_FALSE(post.finished()) << "a given-up request has no answer, not even a late one";
}

} // namespace
