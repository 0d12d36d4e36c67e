#include "AnalyticsOutbox.h"
#include "JsonText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace platform {

namespace {

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS analytics_install(one INTEGER PRIMARY KEY CHECK(one = 1), "
    "install_id TEXT NOT NULL, next_seq INTEGER NOT NULL, dropped INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS analytics_outbox(seq INTEGER PRIMARY KEY, session_id TEXT NOT NULL, "
    "kind TEXT NOT NULL, status TEXT NOT NULL, name TEXT NOT NULL, level INTEGER NOT NULL, "
    "client_ms INTEGER NOT NULL, dropped INTEGER NOT NULL)";

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }
    void text(int i, const std::string& v) {
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
    bool done() { return s_ && sqlite3_step(s_) == SQLITE_DONE; }
    bool row() { return s_ && sqlite3_step(s_) == SQLITE_ROW; }
    std::string column(int i) const {
        const unsigned char* t = sqlite3_column_text(s_, i);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s_, i)) : std::string();
    }
    int64_t number(int i) const { return sqlite3_column_int64(s_, i); }

private:
    sqlite3_stmt* s_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A transaction that rolls back unless committed. A savepoint, so that it
// also nests inside a transaction the save itself may hold open.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db), open_(exec(db, "SAVEPOINT analytics_outbox")) {}
    ~Transaction() {
        if (open_) rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    explicit operator bool() const { return open_; }
    bool commit() {
        if (!open_) return false;
        open_ = false;
        if (exec(db_, "RELEASE analytics_outbox")) return true;
        rollback();
        return false;
    }

private:
    void rollback() {
        exec(db_, "ROLLBACK TO analytics_outbox");
        exec(db_, "RELEASE analytics_outbox");
    }
    sqlite3* db_;
    bool open_;
};

// " Level 12 Complete" -> level 12, kind "complete".
bool parseProgression(const std::string& name, int32_t& level, std::string& kind) {
    int n = 0;
    char word[16] = {};
    if (std::sscanf(name.c_str(), " Level %d %15s", &n, word) != 2 || n < 0) return false;
    const std::string w = word;
    if (w == "Start") {
        kind = "start";
    } else if (w == "Failed") {
        kind = "fail";
    } else if (w == "Complete") {
        kind = "complete";
    } else {
        return false;
    }
    level = n;
    return true;
}

} // namespace

AnalyticsOutbox::AnalyticsOutbox(std::shared_ptr<sqlite3> db, std::function<int64_t()> clockMs,
                                 std::function<uint64_t()> random, int64_t cap)
    : db_(std::move(db)), clock_(std::move(clockMs)), random_(std::move(random)), cap_(std::max<int64_t>(1, cap)) {
    if (!random_) {
        random_ = [device = std::make_shared<std::random_device>()] {
            return (static_cast<uint64_t>((*device)()) << 32) ^ (*device)();
        };
    }
    bool made = true;
    if (db_) {
        // How many of the outbox's tables the save holds; a new save gets both
        // in one transaction (one commit, not two), and they are empty.
        int have = -1;
        {
            Stmt count(db_.get(),
                       "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                       "AND name IN ('analytics_install', 'analytics_outbox')");
            if (count.row()) have = static_cast<int>(count.number(0));
        }
        if (have != 2) {
            Transaction t(db_.get());
            made = t && exec(db_.get(), kSchema) && t.commit();
            if (!made)
                engine::Log::failure(std::string("analytics: cannot make the outbox tables: ") +
                                     sqlite3_errmsg(db_.get()));
        }
        mayHoldRows_ = have != 0;
    }
    if (!made) db_.reset();
    sessionId_ = newId();
}

AnalyticsOutbox::~AnalyticsOutbox() = default;

std::string AnalyticsOutbox::newId() {
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                  static_cast<unsigned long long>(random_()));
    return buf;
}

bool AnalyticsOutbox::loadInstall() {
    if (haveInstall_) return true;
    if (db_) {
        Stmt q(db_.get(), "SELECT install_id, next_seq, dropped FROM analytics_install WHERE one = 1");
        if (q.row()) {
            install_ = {q.column(0), q.number(1), q.number(2)};
            haveInstall_ = !install_.id.empty();
            return haveInstall_;
        }
    }
    install_ = {newId(), 1, 0};
    haveInstall_ = true;
    return true;
}

bool AnalyticsOutbox::saveInstall() {
    if (!db_) return true;
    mayHoldRows_ = true;
    Stmt q(db_.get(),
           "INSERT INTO analytics_install(one, install_id, next_seq, dropped) VALUES(1, ?1, ?2, ?3) "
           "ON CONFLICT(one) DO UPDATE SET install_id = ?1, next_seq = ?2, dropped = ?3");
    q.text(1, install_.id);
    q.integer(2, install_.nextSeq);
    q.integer(3, install_.dropped);
    return q.done();
}

void AnalyticsOutbox::trim() {
    const int64_t over = pending() - cap_;
    if (over <= 0) return;
    if (db_) {
        Stmt q(db_.get(),
               "DELETE FROM analytics_outbox WHERE seq IN "
               "(SELECT seq FROM analytics_outbox ORDER BY seq LIMIT ?1)");
        q.integer(1, over);
        if (!q.done()) return;
    } else {
        memory_.erase(memory_.begin(), memory_.begin() + over);
    }
    install_.dropped += over;
}

void AnalyticsOutbox::record(const std::string& kind, const std::string& status, const std::string& name,
                             int64_t dropped) {
    if (!consented_) return;
    OutboxEvent e;
    e.sessionId = sessionId_;
    e.kind = kind;
    e.status = status;
    e.name = name;
    e.level = level_;
    e.clientMs = clock_();
    e.dropped = dropped;
    if (!db_) {
        loadInstall();
        e.seq = install_.nextSeq++;
        memory_.push_back(std::move(e));
        if (kind != "dropped") trim();
        return;
    }
    mayHoldRows_ = true;
    Transaction t(db_.get());
    const Install before = install_;
    const bool had = haveInstall_;
    bool ok = t && loadInstall();
    if (ok) {
        e.seq = install_.nextSeq++;
        Stmt q(db_.get(),
               "INSERT INTO analytics_outbox(seq, session_id, kind, status, name, level, client_ms, "
               "dropped) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        q.integer(1, e.seq);
        q.text(2, e.sessionId);
        q.text(3, e.kind);
        q.text(4, e.status);
        q.text(5, e.name);
        q.integer(6, e.level);
        q.integer(7, e.clientMs);
        q.integer(8, e.dropped);
        ok = q.done();
    }
    // The count of dropped events is itself never pushed out by the cap.
    if (ok && kind != "dropped") trim();
    if (ok) ok = saveInstall() && t.commit();
    if (!ok) {
        install_ = before;
        haveInstall_ = had;
        engine::Log::line("analytics: cannot keep \"" + name + "\": " + sqlite3_errmsg(db_.get()));
    }
}

void AnalyticsOutbox::progressionEvent(const std::string& status, const std::string& name) {
    std::string kind = "progression";
    int32_t level = 0;
    if (parseProgression(name, level, kind)) level_ = level;
    record(kind, status, name, 0);
}

void AnalyticsOutbox::designEvent(const std::string& name) { record("design", "design", name, 0); }

void AnalyticsOutbox::setConsent(bool granted) {
    consented_ = granted;
    if (granted) return;
    memory_.clear();
    haveInstall_ = false;
    install_ = {};
    // Tables made this run and never written hold nothing to delete.
    if (!db_ || !mayHoldRows_) return;
    Transaction t(db_.get());
    if (!t || !exec(db_.get(), "DELETE FROM analytics_outbox; DELETE FROM analytics_install") || !t.commit())
        engine::Log::failure(std::string("analytics: cannot delete the outbox: ") + sqlite3_errmsg(db_.get()));
}

std::vector<OutboxEvent> AnalyticsOutbox::batch(int max) {
    std::vector<OutboxEvent> out;
    if (!consented_ || max <= 0) return out;
    if (haveInstall_ || loadInstall()) {
        if (install_.dropped > 0 && (db_ || !memory_.empty())) {
            const int64_t n = install_.dropped;
            install_.dropped = 0;
            record("dropped", "design", "outbox dropped", n);
        }
    }
    if (!db_) {
        for (size_t i = 0; i < memory_.size() && static_cast<int>(out.size()) < max; ++i) out.push_back(memory_[i]);
        return out;
    }
    Stmt q(db_.get(),
           "SELECT seq, session_id, kind, status, name, level, client_ms, dropped FROM analytics_outbox "
           "ORDER BY seq LIMIT ?1");
    q.integer(1, max);
    while (q.row()) {
        OutboxEvent e;
        e.seq = q.number(0);
        e.sessionId = q.column(1);
        e.kind = q.column(2);
        e.status = q.column(3);
        e.name = q.column(4);
        e.level = static_cast<int32_t>(q.number(5));
        e.clientMs = q.number(6);
        e.dropped = q.number(7);
        out.push_back(std::move(e));
    }
    return out;
}

void AnalyticsOutbox::remove(const std::vector<int64_t>& seqs) {
    if (seqs.empty()) return;
    if (!db_) {
        std::erase_if(memory_,
                      [&](const OutboxEvent& e) { return std::find(seqs.begin(), seqs.end(), e.seq) != seqs.end(); });
        return;
    }
    Transaction t(db_.get());
    Stmt q(db_.get(), "DELETE FROM analytics_outbox WHERE seq = ?1");
    bool ok = static_cast<bool>(t) && static_cast<bool>(q);
    for (size_t i = 0; ok && i < seqs.size(); ++i) {
        q.integer(1, seqs[i]);
        ok = q.done();
        sqlite3_reset(q.get());
    }
    if (!ok || !t.commit()) engine::Log::line("analytics: cannot clear sent events; they go again");
}

int64_t AnalyticsOutbox::pending() const {
    if (!db_) return static_cast<int64_t>(memory_.size());
    Stmt q(db_.get(), "SELECT COUNT(*) FROM analytics_outbox");
    return q.row() ? q.number(0) : 0;
}

std::string AnalyticsOutbox::installId() const { return haveInstall_ ? install_.id : std::string(); }

std::vector<engine::ProgressionEvent> AnalyticsOutbox::events() const {
    std::vector<engine::ProgressionEvent> out;
    auto add = [&](const std::string& status, const std::string& name, int64_t ms) {
        out.push_back({status, name, ms});
    };
    if (!db_) {
        for (const auto& e : memory_) add(e.status, e.name, e.clientMs);
        return out;
    }
    Stmt q(db_.get(), "SELECT status, name, client_ms FROM analytics_outbox ORDER BY seq");
    while (q.row()) add(q.column(0), q.column(1), q.number(2));
    return out;
}

std::string AnalyticsOutbox::jsonLine(const OutboxEvent& e, int64_t sentMs) const {
    std::string out;
    out.reserve(256);
    out += "{\"v\":" + std::to_string(kSchemaVersion) + ",\"install_id\":";
    appendJsonString(out, install_.id);
    out += ",\"seq\":" + std::to_string(e.seq) + ",\"session_id\":";
    appendJsonString(out, e.sessionId);
    out += ",\"kind\":";
    appendJsonString(out, e.kind);
    out += ",\"status\":";
    appendJsonString(out, e.status);
    out += ",\"name\":";
    appendJsonString(out, e.name);
    out += ",\"level\":" + std::to_string(e.level);
    out += ",\"client_ms\":" + std::to_string(e.clientMs);
    out += ",\"sent_ms\":" + std::to_string(sentMs);
    out += ",\"dropped\":" + std::to_string(e.dropped) + "}";
    return out;
}

} // namespace platform
