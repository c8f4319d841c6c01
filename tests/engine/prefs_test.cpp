/*
 * Exercises the preference store from outside: each test drives PrefsStore, or the process-wide
 * PlayerPrefs facade, and then checks the result through getters, captured log lines and the bytes
 * or rows on disk. Rows are read over a separate SQLite connection, so an assertion about saved
 * data does not depend on the store's own cache. Most tests follow the same path: open a folder,
 * change keys, flush or close, then reopen and compare. The fixture gives every test a new
 * temporary folder and log capture, while the facade keeps state for the whole process, so tests
 * that use it reset it before they end.
 */
#include "engine/prefs/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Owns one uniquely named folder and deletes it with everything inside on destruction. Copying is
// disabled because two owners of one path would each delete it, the first while the other still
// used it.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/prefs_test.XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made == nullptr) std::abort();
        path = made;
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the test process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// A missing or unopenable file yields an empty string, not an error, so callers compare against
// contents they know to be non-empty.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The generator's sequence is fixed by the C++ standard, so a given seed produces the same bytes
// on every run and a failure can be repeated.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// A second, independent connection: sees only what the store has committed.
class RawDb {
  public:
    // The default flags create a missing file. A caller that must not bring the database into
    // being passes SQLITE_OPEN_READWRITE alone, as CommittedK0 does.
    explicit RawDb(const std::string& path,
                   int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        ok_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK;
        // Lets a query wait up to a second for a lock held by the store or a child process before
        // it fails as busy.
        sqlite3_busy_timeout(db_, 1000);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool ok() const { return ok_; }

    // Rows as text (NULL becomes "<null>"); an error comes back in *error or fails the test.
    std::vector<std::vector<std::string>> Query(const std::string& sql,
                                                const std::vector<std::string>& params = {},
                                                std::string* error = nullptr) {
        // A failed prepare or bind leaves rc at an error code, which skips both loops and goes
        // straight to the reporting at the end. Rows collected before a failing step are still
        // returned.
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        for (std::size_t i = 0; rc == SQLITE_OK && i < params.size(); ++i) {
            // SQLite numbers its parameters from 1, so params[0] fills ?1. The explicit length
            // keeps embedded NULs, and SQLITE_TRANSIENT makes SQLite take its own copy.
            rc = sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(),
                                   static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
        }
        // The loop is entered with SQLITE_OK and repeats on SQLITE_ROW. Any other result ends it,
        // and only SQLITE_DONE counts as success below.
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW) break;
            std::vector<std::string>& row = rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Text is fetched before its byte count because sqlite3_column_text may convert
                // the value, and the count must describe the converted form. A REAL 0.25 therefore
                // comes back as the four bytes "0.25".
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.push_back(text ? std::string(text, static_cast<std::size_t>(
                                                           sqlite3_column_bytes(stmt, c)))
                                   : "<null>");
            }
        }
        // The error message belongs to the connection, not to the statement, so it can still be
        // read after this. Finalizing a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            if (error)
                *error = sqlite3_errmsg(db_);
            else
                ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
        }
        return rows;
    }

    // Accepts several statements separated by semicolons and stops at the first that fails. An
    // error fails the running test but does not end it.
    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (err ? err : "?");
        }
        // The message was allocated by SQLite and must go back through its own allocator. Null,
        // the successful case, is allowed.
        sqlite3_free(err);
    }

  private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// A real database file built by plain SQLite, for the corruption cases to mangle.
std::string ValidDatabaseBytes(const std::string& scratchPath) {
    {
        // The inner scope closes the connection before the file is read, so the bytes are those of
        // a finished database.
        RawDb raw(scratchPath);
        raw.Exec("CREATE TABLE prefs(name TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)");
        raw.Exec("CREATE TABLE filler(x)");
        // Inserts 200 rows of 300 characters, about 60,000 bytes of values, so the database spans
        // many pages and a cut after 4396 bytes is certain to lose data.
        raw.Exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
            "INSERT INTO prefs SELECT 'key' || i, 2, printf('%.300c', 'v') FROM n");
    }
    std::string bytes = ReadBytes(scratchPath);
    // The scratch file may sit in the folder under test, so it is removed before the store opens
    // that folder.
    fs::remove(scratchPath);
    return bytes;
}

// Returns full paths in sorted order. A name sorts before the same name with a suffix, so the
// moved database comes ahead of its "-wal" companion and callers can take element 0 as the main
// file.
std::vector<std::string> CorruptFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// playerprefs.db.corrupt-yyyymmdd-HHMMSS
bool IsAsideName(const std::string& name) {
    const std::string prefix = "playerprefs.db.corrupt-";
    const std::string pattern = "dddddddd-dddddd";
    // The exact length check, 23 prefix characters plus 15 for the stamp, comes first so that the
    // indexing in the loop cannot run past the end of the name.
    if (name.size() != prefix.size() + pattern.size() || !name.starts_with(prefix)) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = name[prefix.size() + i];
        // A 'd' in the pattern demands a digit and any other character must match itself. The cast
        // is needed because isdigit is undefined for negative char values.
        if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != pattern[i]) {
            return false;
        }
    }
    return true;
}

class PrefsTest : public testing::Test {
  protected:
    void SetUp() override {
        Log::SetStderr(false);
        // The sink captures this, so it has to be removed in TearDown, before lines_ is destroyed
        // with the fixture.
        sink_ = Log::AddSink(
            [this](LogLevel level, const std::string& line) { lines_.emplace_back(level, line); });
    }
    void TearDown() override {
        Log::RemoveSink(sink_);
        // Stderr output is a process-wide setting, so it is switched back on for whatever runs
        // after this test.
        Log::SetStderr(true);
    }

    std::vector<std::string> Lines(LogLevel level) const {
        std::vector<std::string> out;
        for (const auto& [l, text] : lines_) {
            if (l == level) out.push_back(text);
        }
        return out;
    }
    std::vector<std::string> Errors() const { return Lines(LogLevel::Error); }
    // Joins the lines of every level. It serves as failure output and as the text searched to
    // prove that a stored value was never logged.
    std::string AllLogText() const {
        std::string all;
        for (const auto& entry : lines_) all += entry.second + "\n";
        return all;
    }

    std::string DbPath() const { return dir_.path + "/playerprefs.db"; }

    // googletest builds a new fixture object for each test, so no test sees another's folder or
    // log lines.
    TempDir dir_;
    std::vector<std::pair<LogLevel, std::string>> lines_;
    int sink_ = 0;
};

// ---- values ---------------------------------------------------------------------------------

TEST_F(PrefsTest, EveryKindRoundTripsAcrossReopen) {
    // These are the values most easily lost in a conversion: negative zero, both infinities, the
    // smallest denormal, the largest finite float and NaN.
    const float floats[] = {1.5f,
                            -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::quiet_NaN()};
    // The length 10 is passed explicitly (3 + 1 + 6 bytes) because building from a plain literal
    // would stop at the embedded NUL.
    const std::string strings[] = {"", "héllo wörld ✓", std::string("nul\0inside", 10),
                                   std::string(20000, 'z')};
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
        EXPECT_EQ(store.Path(), DbPath());
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        for (std::size_t i = 0; i < std::size(floats); ++i) {
            store.SetFloat("f" + std::to_string(i), floats[i]);
        }
        for (std::size_t i = 0; i < std::size(strings); ++i) {
            store.SetString("s" + std::to_string(i), strings[i]);
        }
        store.SetFloat("one", 1.0f);  // a float that looks like an int must stay a float
    }                                 // the destructor closes, and closing flushes

    PrefsStore store;
    ASSERT_TRUE(store.Open(dir_.path));
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetInt("max"), INT_MAX);
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        // The fallback 42 is not among the tested floats, so a key that was lost cannot pass as a
        // match.
        const float got = store.GetFloat("f" + std::to_string(i), 42.0f);
        // Bits are compared because == would fail for NaN, which never equals itself, and would
        // accept 0.0 in place of -0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(floats[i]))
            << "float " << i << " came back as " << got;
    }
    for (std::size_t i = 0; i < std::size(strings); ++i) {
        EXPECT_EQ(store.GetString("s" + std::to_string(i), "default"), strings[i])
            << "string " << i;
    }
    // Reading a float as an int gives the caller's default. Had 1.0 been reloaded as an integer,
    // this would return 1 instead of 7.
    EXPECT_EQ(store.GetInt("one", 7), 7);
    EXPECT_EQ(store.GetFloat("one"), 1.0f);
    EXPECT_TRUE(Errors().empty()) << AllLogText();
}

TEST_F(PrefsTest, AbsentKeysAndOtherKindsGiveTheDefault) {
    PrefsStore store;  // memory-only is enough: reads come from the cache either way
    store.SetInt("i", 5);
    store.SetFloat("f", 2.5f);
    store.SetString("s", "text");

    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetFloat("missing"), 0.0f);
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetInt("missing", -3), -3);
    EXPECT_FALSE(store.HasKey("missing"));

    // A getter of the wrong kind returns the default and never converts: "f" holds 2.5, yet GetInt
    // gives -1 and not 2.
    EXPECT_EQ(store.GetInt("f", -1), -1);
    EXPECT_EQ(store.GetInt("s", -1), -1);
    EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetString("f", "d"), "d");
    EXPECT_TRUE(store.HasKey("s"));

    // Changing kind replaces the value rather than keeping two.
    store.SetString("i", "now text");
    EXPECT_EQ(store.GetInt("i", -1), -1);
    EXPECT_EQ(store.GetString("i"), "now text");
}

TEST_F(PrefsTest, DeletionsPersist) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
        store.SetInt("keep", 1);
        store.SetInt("gone", 2);
        store.SetInt("wiped", 3);
        ASSERT_TRUE(store.Flush());
    }
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
        // There is no explicit flush here. The deletion reaches the file when the store is
        // destroyed, and the next block checks that it did.
        store.DeleteKey("gone");
        EXPECT_FALSE(store.HasKey("gone"));
        EXPECT_EQ(store.GetInt("gone", -1), -1);
    }
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
        EXPECT_FALSE(store.HasKey("gone"));
        EXPECT_EQ(store.GetInt("keep"), 1);
        store.DeleteAll();
        store.SetInt("fresh", 4);  // set after the wipe: must survive it
    }
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir_.path));
    EXPECT_FALSE(store.HasKey("keep"));
    EXPECT_FALSE(store.HasKey("wiped"));
    EXPECT_EQ(store.GetInt("fresh"), 4);
    // Counts rows in the file itself, since a leftover row could otherwise be hidden by the cache.
    // Only "fresh" may remain.
    EXPECT_EQ(RawDb(DbPath()).Query("SELECT count(*) FROM prefs")[0][0], "1");
}

TEST_F(PrefsTest, SqlTextInKeysAndValuesIsStoredVerbatim) {
    const std::string key = "a'); DROP TABLE prefs;--";
    const std::string value = "x\"); DELETE FROM prefs WHERE ('1'='1";
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
        store.SetInt("bystander", 9);
        store.SetString(key, value);
        // This key looks like a bind placeholder. It must be stored and later deleted as ordinary
        // text without touching the other rows.
        store.SetInt("?1", 1);
        ASSERT_TRUE(store.Flush());
        store.DeleteKey("?1");  // a delete goes through its own statement
        ASSERT_TRUE(store.Flush());
    }
    RawDb raw(DbPath());
    EXPECT_EQ(raw.Query("SELECT value FROM prefs WHERE name = ?1", {key}),
              (std::vector<std::vector<std::string>>{{value}}));
    // Three keys were set and "?1" was deleted, so two rows remain. A different count would mean
    // that part of a key or value had run as SQL.
    EXPECT_EQ(raw.Query("SELECT count(*) FROM prefs")[0][0], "2");

    PrefsStore store;
    ASSERT_TRUE(store.Open(dir_.path));
    EXPECT_EQ(store.GetString(key), value);
    EXPECT_EQ(store.GetInt("bystander"), 9);
}

// ---- flushing -------------------------------------------------------------------------------

TEST_F(PrefsTest, OnlyRealChangesAreDirty) {
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir_.path));
    store.SetInt("n", 5);
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetString("s", "a");
    EXPECT_EQ(store.DirtyCount(), 3u);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(store.DirtyCount(), 0u);

    store.SetInt("n", 5);
    // NaN differs from itself under ==, so a plain comparison would mark this key dirty on every
    // call. The store has to treat an identical NaN as unchanged.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetString("s", "a");
    // Deleting a key that does not exist leaves nothing to write, so it must not count as a
    // change.
    store.DeleteKey("never-set");
    EXPECT_EQ(store.DirtyCount(), 0u);

    store.SetFloat("n", 5.0f);  // same number, other kind: a change
    store.SetString("s", "b");
    store.SetString("s", "c");  // the same key twice is still one write
    EXPECT_EQ(store.DirtyCount(), 2u);
    // A deletion is a pending write too: "n" and "s" are already dirty, and "nan" makes three.
    store.DeleteKey("nan");
    EXPECT_EQ(store.DirtyCount(), 3u);
}

TEST_F(PrefsTest, FlushPublishesEverythingAtOnceAndOnlyThen) {
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir_.path));
    store.SetInt("i", 3);
    store.SetFloat("f", 0.25f);
    store.SetString("s", "abc");

    RawDb raw(DbPath());
    // The query succeeding shows that Open already created the table, and the zero shows that the
    // setters have written nothing yet.
    EXPECT_EQ(raw.Query("SELECT count(*) FROM prefs")[0][0], "0");
    ASSERT_TRUE(store.Flush());
    // The documented file format: kind 0/1/2 with a native INTEGER/REAL/TEXT value.
    EXPECT_EQ(
        raw.Query("SELECT name, kind, typeof(value), value FROM prefs ORDER BY name"),
        (std::vector<std::vector<std::string>>{
            {"f", "1", "real", "0.25"}, {"i", "0", "integer", "3"}, {"s", "2", "text", "abc"}}));
    // WAL mode is recorded in the database file, so a second connection can see it. It lets
    // readers carry on while another connection is writing.
    EXPECT_EQ(raw.Query("PRAGMA journal_mode")[0][0], "wal");
}

TEST_F(PrefsTest, FailedFlushRollsBackKeepsTheChangesAndLogsOnce) {
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir_.path));
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    ASSERT_TRUE(store.Flush());
    // Only a written transaction counts: the browser build copies the file when this moves.
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(store.commits(), 1u);

    // Stands in for a full disk: the write of one key fails partway through the batch.
    RawDb raw(DbPath());
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open. Rows written
    // earlier in the batch disappear only if the store rolls back, which the later query for the
    // old values of "a" and "b" verifies.
    raw.Exec(
        "CREATE TRIGGER full BEFORE INSERT ON prefs WHEN NEW.name = 'c' "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    store.SetInt("a", 10);
    store.SetInt("b", 20);
    store.SetInt("c", 30);
    store.SetString("token", "hunter2");
    // Deleting "b" and setting it again leaves one pending entry holding 21. With "a", "c" and
    // "token" that makes the four dirty keys expected below.
    store.DeleteKey("b");
    store.SetInt("b", 21);

    EXPECT_FALSE(store.Flush());
    EXPECT_FALSE(store.Flush());  // still failing: no second error line
    EXPECT_EQ(store.DirtyCount(), 4u);
    EXPECT_EQ(store.commits(), 1u);
    // The failed write must not disturb the cache, so the game still reads the new value while the
    // file holds the old one.
    EXPECT_EQ(store.GetInt("a"), 10);
    EXPECT_EQ(raw.Query("SELECT name, value FROM prefs ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"a", "1"}, {"b", "2"}}));
    ASSERT_EQ(Errors().size(), 1u) << AllLogText();
    EXPECT_NE(Errors()[0].find("could not write 4 keys"), std::string::npos) << Errors()[0];
    EXPECT_NE(Errors()[0].find("disk is full"), std::string::npos) << Errors()[0];

    raw.Exec("DROP TRIGGER full");
    // With the obstacle gone, the same pending changes are written by an ordinary flush. Nothing
    // has to be set again.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.DirtyCount(), 0u);
    EXPECT_EQ(store.commits(), 2u);
    EXPECT_EQ(raw.Query("SELECT name, value FROM prefs ORDER BY name"),
              (std::vector<std::vector<std::string>>{
                  {"a", "10"}, {"b", "21"}, {"c", "30"}, {"token", "hunter2"}}));
    EXPECT_EQ(Errors().size(), 1u);
    // The log may carry key names and counts but not stored values, even when a write fails.
    EXPECT_EQ(AllLogText().find("hunter2"), std::string::npos) << "a value reached the log";
}

// Another process (a second copy of the game, a backup tool) holds the write lock.
TEST_F(PrefsTest, ALockedFileNeverStallsAFrameAndTheLastFlushWaitsABoundedTime) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir_.path));
    RawDb other(DbPath());
    // Takes the write lock straight away without changing anything, so each flush by the store
    // fails until the COMMIT.
    other.Exec("BEGIN IMMEDIATE");

    const auto start = Clock::now();
    for (int frame = 0; frame < 60; ++frame) {
        store.SetInt("frame", frame);
        EXPECT_FALSE(store.Flush());
    }
    // A frame's flush gives up at once; 60 of them waiting out any timeout would take seconds.
    EXPECT_LT(ms(Clock::now() - start), 1000);
    // Sixty writes to the same key collapse into one pending entry that holds the last value, 59.
    EXPECT_EQ(store.DirtyCount(), 1u);
    // Sixty failed flushes in a row produce a single error line, so a lasting lock does not flood
    // the log.
    ASSERT_EQ(Errors().size(), 1u) << AllLogText();
    other.Exec("COMMIT");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(other.Query("SELECT value FROM prefs WHERE name = 'frame'")[0][0], "59");

    // Closing waits for a lock that is let go soon ...
    store.SetInt("coins", 120);
    other.Exec("BEGIN IMMEDIATE");
    // The lock is released from another thread because Close blocks this one. The main thread
    // leaves the connection alone until join returns, so the two never use it at once.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Exec("COMMIT");
    });
    store.Close();
    release.join();
    EXPECT_EQ(other.Query("SELECT value FROM prefs WHERE name = 'coins'")[0][0], "120");

    // ... and for one that is never let go, it gives up in bounded time and names the keys.
    ASSERT_TRUE(store.Open(dir_.path));
    store.SetInt("coins", 130);
    store.SetString("Nickname", "hunter2");
    other.Exec("BEGIN IMMEDIATE");
    // Drops the earlier lines so that the errors checked below can only come from this Close.
    lines_.clear();
    const auto closing = Clock::now();
    store.Close();
    EXPECT_LT(ms(Clock::now() - closing), 3000);
    other.Exec("COMMIT");
    ASSERT_FALSE(Errors().empty());
    // The keys are listed in byte order, not in the order they were set: "coins" was set first,
    // but 'N' (78) sorts before 'c' (99).
    EXPECT_NE(Errors().back().find("not saved: Nickname, coins"), std::string::npos) << AllLogText();
    EXPECT_EQ(AllLogText().find("hunter2"), std::string::npos) << "a value reached the log";
    // The abandoned flush left the file as it was, with the 120 saved by the previous Close.
    EXPECT_EQ(other.Query("SELECT value FROM prefs WHERE name = 'coins'")[0][0], "120");
}

// Saved numbers are read clamped and grown by saturating sums, whatever the file holds.
TEST_F(PrefsTest, ClampedReadsAndSaturatingAdds) {
    // The facade's store outlives each test, so it is reset here to drop earlier state and again
    // at the end to leave none behind.
    PlayerPrefs::ResetForBoot();
    PlayerPrefs::SetInt("n", INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetIntClamped("n", 5, 0, 100), 0);
    PlayerPrefs::SetInt("n", INT_MAX);
    EXPECT_EQ(PlayerPrefs::GetIntClamped("n", 5, 0, 100), 100);
    EXPECT_EQ(PlayerPrefs::GetIntClamped("absent", 5, 0, 100), 5);
    // The caller's default is clamped as well: 500 for an absent key comes back as 100.
    EXPECT_EQ(PlayerPrefs::GetIntClamped("absent", 500, 0, 100), 100);
    PlayerPrefs::SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    // NaN has no place in a range, since every ordered comparison with it is false, so the default
    // is returned. An infinity does have an order and is clamped to the nearer bound, as the next
    // check shows.
    EXPECT_EQ(PlayerPrefs::GetFloatClamped("f", 0.25f, 0, 1), 0.25f);
    PlayerPrefs::SetFloat("f", -std::numeric_limits<float>::infinity());
    EXPECT_EQ(PlayerPrefs::GetFloatClamped("f", 0.25f, 0, 1), 0.0f);
    // The true sum lies 53 above INT_MAX. Signed overflow is undefined in C++, so the function has
    // to stop at the limit and not wrap.
    EXPECT_EQ(PlayerPrefs::SaturatingAdd(INT_MAX - 47, 100), INT_MAX);
    EXPECT_EQ(PlayerPrefs::SaturatingAdd(INT_MIN + 1, -100), INT_MIN);
    EXPECT_EQ(PlayerPrefs::SaturatingAdd(-3, 10), 7);
    PlayerPrefs::ResetForBoot();
}

TEST_F(PrefsTest, ChangesMadeBeforeOpenAreKeptAndSaved) {
    {
        // Seeds the file with volume 1, level 4 and skin 2, so the second store has saved values
        // to merge with its early changes.
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
        store.SetInt("volume", 1);
        store.SetInt("level", 4);
        store.SetInt("skin", 2);
    }
    PrefsStore store;
    store.SetInt("volume", 8);   // e.g. set by a settings screen before the save folder is known
    store.DeleteKey("skin");     // not loaded yet, so nothing to delete
    EXPECT_TRUE(store.Flush());  // memory-only: nothing to do, nothing dropped
    EXPECT_EQ(store.GetInt("volume"), 8);

    // Opening merges the two sides: a key set beforehand wins (volume 8 over the saved 1), while
    // keys not set come from the file. The early DeleteKey must not be replayed, so skin is still
    // 2.
    ASSERT_TRUE(store.Open(dir_.path));
    EXPECT_EQ(store.GetInt("volume"), 8);
    EXPECT_EQ(store.GetInt("level"), 4);
    EXPECT_EQ(store.GetInt("skin"), 2);
    store.Close();
    // Reopening proves that the merged value was treated as a pending change and written, not just
    // held in memory.
    ASSERT_TRUE(store.Open(dir_.path));
    EXPECT_EQ(store.GetInt("volume"), 8);
}

// ---- bad files and bad folders ---------------------------------------------------------------

struct CorruptCase {
    const char* name;
    // Builds the bad file's contents. The path it receives is free for a temporary database that
    // must be gone again when it returns.
    std::function<std::string(const std::string& scratch)> bytes;
    // Also places a "-wal" file beside the database, which has to move together with it.
    bool withWal;
};

TEST_F(PrefsTest, UnreadableSaveIsMovedAsideUntouchedAndTheGameStartsEmpty) {
    const CorruptCase cases[] = {
        {"random bytes", [](const std::string&) { return RandomBytes(3 * 4096, 1); }, false},
        {"text file", [](const std::string&) { return std::string("volume=0.8\nname=racer\n"); },
         false},
        {"valid header then garbage",
         [](const std::string& scratch) {
             // An SQLite file header is 100 bytes long, so this file identifies itself as a
             // database and the damage shows only once its pages are read.
             return ValidDatabaseBytes(scratch).substr(0, 100) + RandomBytes(8 * 4096, 2);
         },
         true},
        {"truncated database",
         [](const std::string& scratch) {
             // Keeps 4396 bytes. The header survives, but most of the file that it describes is
             // gone.
             return ValidDatabaseBytes(scratch).substr(0, 4096 + 300);
         },
         false},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.path + "/playerprefs.db";
        const std::string original = c.bytes(dir.path + "/scratch.db");
        WriteBytes(path, original);
        const std::string wal = RandomBytes(5000, 3);
        // A write-ahead log belongs to the database it was written for. Left behind, it would sit
        // beside the fresh file under the same name.
        if (c.withWal) WriteBytes(path + "-wal", wal);
        lines_.clear();

        PrefsStore store;
        EXPECT_TRUE(store.Open(dir.path));
        EXPECT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.HasKey("key1"));

        // SQLite may leave a -shm beside the moved file; only the player's bytes matter.
        std::vector<std::string> aside = CorruptFiles(dir.path);
        std::erase_if(aside, [](const std::string& p) { return p.ends_with("-shm"); });
        ASSERT_EQ(aside.size(), c.withWal ? 2u : 1u);
        // Sorting puts the database ahead of its "-wal" file, so element 0 is the one whose name
        // must match the stamped pattern exactly.
        EXPECT_TRUE(IsAsideName(fs::path(aside[0]).filename().string())) << aside[0];
        EXPECT_EQ(ReadBytes(aside[0]), original);
        if (c.withWal) {
            EXPECT_EQ(ReadBytes(aside[0] + "-wal"), wal);
        }
        // One damaged save gives one error line, and that line has to name both the original path
        // and the place it was moved to.
        ASSERT_EQ(Errors().size(), 1u) << AllLogText();
        EXPECT_NE(Errors()[0].find(path + " is unreadable"), std::string::npos) << Errors()[0];
        EXPECT_NE(Errors()[0].find("moved it to " + aside[0]), std::string::npos) << Errors()[0];

        // The fresh file is a working save.
        store.SetInt("after", 1);
        store.Close();
        lines_.clear();
        ASSERT_TRUE(store.Open(dir.path));
        EXPECT_EQ(store.GetInt("after"), 1);
        EXPECT_TRUE(Errors().empty()) << AllLogText();
    }
}

TEST_F(PrefsTest, ASecondCorruptionDoesNotOverwriteTheFirstOne) {
    const std::string first = RandomBytes(4096, 10);
    const std::string second = RandomBytes(4096, 11);
    WriteBytes(DbPath(), first);
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
    }
    // Both corruptions can fall within the same second, and the stamp in the aside name is no
    // finer than that. The store must still find a second, unused name.
    WriteBytes(DbPath(), second);
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir_.path));
    }
    const std::vector<std::string> aside = CorruptFiles(dir_.path);
    ASSERT_EQ(aside.size(), 2u);
    // The order of the two names says nothing certain about which came first, so the contents are
    // compared as sorted lists.
    std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected = {first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

struct OddButValidCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    int okValue;                          // what GetInt("ok", -1) must read after opening
    // May be null when the file held nothing worth keeping. Otherwise it runs after the store has
    // closed and fails the test if the old rows are gone.
    std::function<void(RawDb&)> oldData;  // the data that was there must still be there
};

TEST_F(PrefsTest, ValidFilesOfAnotherShapeAreRepairedInPlace) {
    const OddButValidCase cases[] = {
        {"empty file", [](const std::string& path) { WriteBytes(path, ""); }, -1, nullptr},
        {"no prefs table",
         [](const std::string& path) {
             RawDb raw(path);
             raw.Exec("CREATE TABLE ghosts(lap INTEGER); INSERT INTO ghosts VALUES (77)");
         },
         -1, [](RawDb& raw) { EXPECT_EQ(raw.Query("SELECT lap FROM ghosts")[0][0], "77"); }},
        {"old prefs layout",
         [](const std::string& path) {
             RawDb raw(path);
             // The row uses the name 'ok', but its layout is not the store's own. The expected -1
             // shows that it is kept aside and not imported.
             raw.Exec("CREATE TABLE prefs(k TEXT, v TEXT); INSERT INTO prefs VALUES ('ok', '3')");
         },
         -1,
         [](RawDb& raw) {
             // In GLOB an underscore is literal and ? stands for exactly one character, so this
             // finds a renamed table such as prefs_x but not the new prefs table.
             auto kept = raw.Query("SELECT name FROM sqlite_master WHERE name GLOB 'prefs_?*'");
             ASSERT_EQ(kept.size(), 1u);
             // A table name cannot be a bound parameter, so it is joined into the SQL text.
             EXPECT_EQ(raw.Query("SELECT k, v FROM " + kept[0][0]),
                       (std::vector<std::vector<std::string>>{{"ok", "3"}}));
         }},
        {"rows this build cannot read",
         [](const std::string& path) {
             RawDb raw(path);
             // Each bad row fails differently: 'future' has kind 9, 'big' and 'wide' hold numbers
             // outside the int range (9000000000 against 2147483647), and 'long' is 1,048,577
             // characters, one more than 2^20. Only 'ok' can be loaded.
             raw.Exec(
                 "CREATE TABLE prefs(name TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
                 "INSERT INTO prefs VALUES ('future', 9, x'00ff'), ('big', 0, 1e300),"
                 "('wide', 0, 9000000000), ('ok', 0, 5), ('long', 2, printf('%.1048577c', 'x'))");
         },
         5,
         [](RawDb& raw) {
             // Rows that cannot be loaded are skipped in memory but stay in the file, even after a
             // session that saves something else.
             EXPECT_EQ(raw.Query("SELECT count(*) FROM prefs WHERE name IN "
                                 "('future', 'big', 'wide', 'long')")[0][0],
                       "4");
         }},
    };
    for (const OddButValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.path + "/playerprefs.db";
        c.make(path);
        lines_.clear();

        PrefsStore store;
        ASSERT_TRUE(store.Open(dir.path));
        // An unfamiliar but valid database is not corruption, so nothing may be moved aside and no
        // error logged.
        EXPECT_TRUE(CorruptFiles(dir.path).empty());
        EXPECT_TRUE(Errors().empty()) << AllLogText();
        EXPECT_EQ(store.GetInt("ok", -1), c.okValue);
        EXPECT_FALSE(store.HasKey("future"));
        EXPECT_FALSE(store.HasKey("long"));  // past the limit of a value's size
        store.SetInt("new", 1);
        store.Close();
        if (c.oldData) {
            RawDb raw(path);
            c.oldData(raw);
        }
        ASSERT_TRUE(store.Open(dir.path));
        EXPECT_EQ(store.GetInt("new"), 1);
    }
}

struct NoSaveCase {
    const char* name;
    // Builds the obstacle and returns the data dir; may hand back something to keep alive.
    std::function<std::string(const std::string& root, std::shared_ptr<void>& hold)> make;
};

TEST_F(PrefsTest, WhenNothingCanBeSavedTheGameRunsFromMemory) {
    const NoSaveCase cases[] = {
        {"parent is a file",
         [](const std::string& root, std::shared_ptr<void>&) {
             WriteBytes(root + "/file", "x");
             return root + "/file/save";
         }},
        {"data dir is a file",
         [](const std::string& root, std::shared_ptr<void>&) {
             WriteBytes(root + "/save", "x");
             return root + "/save";
         }},
        {"save file is a directory",
         [](const std::string& root, std::shared_ptr<void>&) {
             // The nested folder makes the obstacle a non-empty directory, which a plain file
             // removal could not clear.
             fs::create_directories(root + "/save/playerprefs.db/inside");
             return root + "/save";
         }},
        {"save locked by another process",
         [](const std::string& root, std::shared_ptr<void>& hold) {
             fs::create_directories(root + "/save");
             auto raw = std::make_shared<RawDb>(root + "/save/playerprefs.db");
             // The open exclusive transaction keeps others from even reading the file, so the
             // store cannot load it. The connection is stored in hold because closing it would
             // release the lock.
             raw->Exec(
                 "PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE t(x); BEGIN EXCLUSIVE;"
                 "INSERT INTO t VALUES (1)");
             hold = raw;
             return root + "/save";
         }},
    };
    for (const NoSaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        // Declared after root so that it is destroyed first: the locking connection closes before
        // its folder is deleted.
        std::shared_ptr<void> hold;
        const std::string dataDir = c.make(root.path, hold);
        lines_.clear();

        PrefsStore store;
        EXPECT_FALSE(store.Open(dataDir));
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(store.Path(), "");
        EXPECT_EQ(Errors().size(), 1u) << AllLogText();
        store.SetInt("lap", 3);
        // Without a file there is nothing to write, so Flush reports success and the value is
        // still served from memory.
        EXPECT_TRUE(store.Flush());
        EXPECT_EQ(store.GetInt("lap"), 3);
        // A save that is blocked or locked is not a damaged one. Moving it aside would take a good
        // save from the player, so no such name may appear anywhere below the root.
        for (const auto& entry : fs::recursive_directory_iterator(root.path)) {
            EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos)
                << "moved aside: " << entry.path();
        }
    }
}

// ---- crash safety ---------------------------------------------------------------------------

std::string TailFor(int i) {
    // The number stands at both ends of more than 6000 bytes, longer than a 4096-byte page, so a
    // partly written value would not match.
    return std::to_string(i) + std::string(6000, '.') + std::to_string(i);
}

// A failed ASSERT returns from the test early, and the writer child loops forever, so this guard
// kills and reaps it. Zero means there is nothing to kill: it is the value seen in the child
// itself and the one set after the parent has reaped it.
struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Latest k0 the child has committed, or -1.
long long CommittedK0(const std::string& path) {
    if (!fs::exists(path)) return -1;
    // Opened without the create flag so that polling never makes the database itself and the child
    // alone decides how it begins.
    RawDb raw(path, SQLITE_OPEN_READWRITE);
    // Passing an error string keeps a query that comes too early, for instance before the table
    // exists, from failing the test. It simply yields no rows and therefore -1.
    std::string error;
    auto rows = raw.Query("SELECT value FROM prefs WHERE name = 'k0'", {}, &error);
    return rows.empty() ? -1 : std::stoll(rows[0][0]);
}

TEST_F(PrefsTest, KilledWhileSavingLeavesAWholeSave) {
    constexpr int kKeys = 50;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The rounds share one file, so each counts from its own base: 1000000, 2000000, 3000000.
        // A k0 of at least base must come from this round's child.
        const int base = (round + 1) * 1000000;
        KillOnExit child{fork()};
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            PrefsStore store;
            // _exit leaves at once without unwinding, so the child neither runs the parent's
            // cleanup nor returns into the test runner.
            if (!store.Open(dir_.path)) _exit(2);
            for (int i = base;; ++i) {
                // All 50 keys and the tail carry the same i and go out in one flush. That is what
                // lets the parent recognise a mixture of two flushes.
                for (int k = 0; k < kKeys; ++k) store.SetInt("k" + std::to_string(k), i);
                store.SetString("tail", TailFor(i));
                store.Flush();
            }
        }

        // Wait for this round's saves to show up, then kill at a different point each round.
        const auto start = std::chrono::steady_clock::now();
        while (CommittedK0(DbPath()) < base) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            // With WNOHANG, waitpid returns 0 while the child is still running, so a writer that
            // failed to open stops the test here and not at the timeout.
            ASSERT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "writer died on its own";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Waits 60, 170 and 280 ms in the three rounds, so the kill lands at different moments of
        // the save cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 110 * round));
        ASSERT_EQ(kill(child.pid, SIGKILL), 0);
        ASSERT_EQ(waitpid(child.pid, nullptr, 0), child.pid);
        // The child has been reaped and its pid may be reused by another process, so the guard
        // must not signal it again.
        child.pid = 0;

        int saved = -1;
        {
            RawDb raw(DbPath(), SQLITE_OPEN_READWRITE);
            ASSERT_EQ(raw.Query("PRAGMA integrity_check"),
                      (std::vector<std::vector<std::string>>{{"ok"}}));
            // DISTINCT folds equal values together, so one row means that all the numbered keys
            // came from the same flush. The digit in the pattern keeps other names out.
            auto rows = raw.Query("SELECT DISTINCT value FROM prefs WHERE name GLOB 'k[0-9]*'");
            ASSERT_EQ(rows.size(), 1u) << "keys from different flushes";
            EXPECT_EQ(raw.Query("SELECT count(*) FROM prefs WHERE name GLOB 'k[0-9]*'")[0][0],
                      std::to_string(kKeys));
            saved = std::stoi(rows[0][0]);
            EXPECT_GE(saved, base);
            // The long value must match the number found in the keys, which ties it to the same
            // transaction.
            EXPECT_EQ(raw.Query("SELECT value FROM prefs WHERE name = 'tail'")[0][0],
                      TailFor(saved));
        }
        lines_.clear();
        PrefsStore store;
        // The store itself must also open the file left by the kill, without an error line and
        // with the same values that the raw connection saw.
        ASSERT_TRUE(store.Open(dir_.path));
        EXPECT_TRUE(Errors().empty()) << AllLogText();
        for (int k = 0; k < kKeys; ++k) EXPECT_EQ(store.GetInt("k" + std::to_string(k)), saved);
        EXPECT_EQ(store.GetString("tail"), TailFor(saved));
    }
}

// ---- the process-wide facade ------------------------------------------------------------------

TEST_F(PrefsTest, FacadeSavesAndResetForBootStartsClean) {
    ASSERT_TRUE(PlayerPrefs::Open(dir_.path));
    // Store() has to return the same object on every call, because all the static functions share
    // its state.
    EXPECT_EQ(&PlayerPrefs::Store(), &PlayerPrefs::Store());
    PlayerPrefs::SetInt("coins", 120);
    PlayerPrefs::SetFloat("sens", 0.5f);
    PlayerPrefs::SetString("name", "Racer");
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::Store().DirtyCount(), 0u);
    PlayerPrefs::SetInt("unsaved", 1);  // ResetForBoot must flush this too

    PlayerPrefs::ResetForBoot();
    // After the reset the facade is closed and empty in memory, while the saved file stays and is
    // loaded again by the next Open.
    EXPECT_FALSE(PlayerPrefs::Store().IsOpen());
    EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
    EXPECT_EQ(PlayerPrefs::GetInt("coins", -1), -1);
    EXPECT_EQ(PlayerPrefs::Store().DirtyCount(), 0u);

    ASSERT_TRUE(PlayerPrefs::Open(dir_.path));
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 120);
    EXPECT_EQ(PlayerPrefs::GetFloat("sens"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Racer");
    EXPECT_EQ(PlayerPrefs::GetInt("unsaved"), 1);
    PlayerPrefs::DeleteKey("coins");
    PlayerPrefs::DeleteAll();
    EXPECT_TRUE(PlayerPrefs::Flush());
    PlayerPrefs::ResetForBoot();
    ASSERT_TRUE(PlayerPrefs::Open(dir_.path));
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    // Closes the shared store before the fixture deletes the folder, and leaves nothing open for a
    // later test.
    PlayerPrefs::ResetForBoot();
}

}  // namespace
}  // namespace engine
