/*
 * Keeps saved keys in memory and writes the changed ones to an SQLite file. Open loads the rows
 * into cache_, moving a corrupt file aside first. Gets read cache_ alone; sets and deletes change
 * it and note the key in dirty_, and Flush writes every dirty key in one transaction. A dirty key
 * present in cache_ becomes an upsert, one missing from it a delete. A failed flush leaves dirty_
 * intact for the next, and with no file open the store works from memory. PlayerPrefs forwards to
 * one process-wide store.
 */
#include "engine/prefs/PlayerPrefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Compat.h"  // std::bit_cast
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "playerprefs.db";
// Opening may wait this long for another connection (a checkpoint) before it gives up.
constexpr int kOpenBusyTimeoutMs = 250;
// A frame never waits on the file: a flush that finds it locked by someone else gives up at
// once and the keys stay pending for the next frame.
constexpr int kFrameBusyTimeoutMs = 0;
// The last flush (closing, at exit) has no next frame: it waits up to this long for the lock,
// then names what it could not write.
constexpr int kCloseBusyTimeoutMs = 1000;

// value has no declared type, so SQLite keeps each value in the type it was bound with, and
// DecodeRow can check that against kind. A TEXT primary key still admits NULL in SQLite, hence the
// name check while loading.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(name TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)";
// The column order is relied on: TryOpen reads the name at 0, DecodeRow the kind at 1 and the
// value at 2.
constexpr const char* kSelectAll = "SELECT name, kind, value FROM prefs";
// A conflict replaces kind along with value, so a key may change its type.
constexpr const char* kUpsert =
    "INSERT INTO prefs(name, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(name) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE name = ?1";

// Bounds on what a save file may make us hold; the game writes a few dozen short keys.
constexpr std::size_t kMaxKeys = 100000;
constexpr int kMaxNameBytes = 4096;
constexpr int kMaxValueBytes = 1 << 20;

// Corrupt is the one result that lets Open move the file aside; Other leaves it where it is.
enum class Failure { None, Corrupt, Other };

Failure Classify(int rc) {
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    const int primary = rc & 0xff;
    if (primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE) {
        return Failure::None;
    }
    // Only these mean the bytes are bad. Busy, locked, read-only or I/O errors say nothing
    // about the file, and moving a healthy save aside over them would lose the player's data.
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Failure::Corrupt;
    return Failure::Other;
}

std::string UtcStamp(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The formats passed in give 8 digits, a separator and 6 digits: 15 characters and a
    // terminator. A longer format must still fit, since strftime leaves the buffer unspecified
    // when it does not.
    char buf[32];
    std::strftime(buf, sizeof buf, format, &utc);
    return buf;
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
    // A change of type counts as a change: int 1 and float 1 differ.
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        // Bitwise, so NaN counts as unchanged and -0 as a change.
        return std::bit_cast<std::uint32_t>(*fa) ==
               std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

}  // namespace

namespace detail {

// Owns one connection and the five statements Flush reuses. Copying is off because two owners
// would finalize the same pointers. Release may run twice, as it does when TryOpen fails and the
// destructor follows.
struct PrefsDb {
    sqlite3* handle = nullptr;
    std::string path;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;

    PrefsDb() = default;
    PrefsDb(const PrefsDb&) = delete;
    PrefsDb& operator=(const PrefsDb&) = delete;
    ~PrefsDb() { Release(false); }

    // Describes the connection's latest call, so read it before making another. A null handle
    // after an open means SQLite could not allocate one.
    std::string Error() const { return handle ? sqlite3_errmsg(handle) : "out of memory"; }

    void FinalizeStatements() {
        for (sqlite3_stmt** s : {&begin, &commit, &rollback, &upsert, &remove}) {
            // Finalizing null does nothing, so a partly prepared set can be passed through here.
            sqlite3_finalize(*s);
            *s = nullptr;
        }
    }

    // keepFileAsIs: a file we are about to move aside must not be checkpointed into.
    void Release(bool keepFileAsIs) {
        // Statements go first: sqlite3_close_v2 keeps a connection alive while any of them remain.
        FinalizeStatements();
        if (!handle) return;
        // The last connection to close normally copies the WAL into the database and deletes it.
        // With this set both files stay as they are for MoveAside to rename.
        if (keepFileAsIs) sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(handle);
        handle = nullptr;
    }

    int Prepare(const char* sql, sqlite3_stmt** out) {
        // The flag tells SQLite that the statement will be kept for long and reused.
        return sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    }

    // Stops at the first error. The upsert and the delete are compiled against the real table, so
    // a prefs table lacking a column or the unique name fails here with SQLITE_ERROR, which
    // TryOpen takes as a foreign layout.
    int PrepareStatements() {
        FinalizeStatements();
        int rc = SQLITE_OK;
        // IMMEDIATE takes the write lock at the start, so a file locked by another writer fails
        // before any key is written.
        if (rc == SQLITE_OK) rc = Prepare("BEGIN IMMEDIATE", &begin);
        if (rc == SQLITE_OK) rc = Prepare("COMMIT", &commit);
        if (rc == SQLITE_OK) rc = Prepare("ROLLBACK", &rollback);
        if (rc == SQLITE_OK) rc = Prepare(kUpsert, &upsert);
        if (rc == SQLITE_OK) rc = Prepare(kDelete, &remove);
        return rc;
    }

    // Runs a statement to completion; the first row's first column lands in firstRow.
    int Run(const char* sql, std::string* firstRow = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
        bool gotRow = false;
        // SQLITE_OK from the prepare enters the loop, each row continues it, and SQLITE_DONE or an
        // error ends it. A failed prepare skips it and leaves stmt null.
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW && firstRow && !gotRow) {
                // Copied at once, because the text belongs to SQLite and goes away with the next
                // step.
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                *firstRow = text ? reinterpret_cast<const char*>(text) : "";
                gotRow = true;
            }
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // For statements that return no rows. The result is taken from the step; the reset makes the
    // statement ready for its next use and keeps its bindings.
    static int StepOnce(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
};

}  // namespace detail

namespace {

using detail::PrefsDb;

struct Attempt {
    std::unique_ptr<PrefsDb> db;  // set only on success
    Failure failure = Failure::None;
    std::string reason;
};

using Row = std::pair<std::string, std::variant<int, float, std::string>>;

// Reads one row, or nullopt if it is not something this build wrote (left in place, skipped).
std::optional<std::variant<int, float, std::string>> DecodeRow(sqlite3_stmt* stmt,
                                                               const std::string& name) {
    // kind is the variant's index as Flush stores it: 0 int, 1 float, 2 string. Kind and stored
    // type must agree, or the row is skipped.
    const sqlite3_int64 kind = sqlite3_column_int64(stmt, 1);
    const int type = sqlite3_column_type(stmt, 2);
    if (kind == 0 && type == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
        // Out-of-range numbers are clamped instead of cast: 3000000000 reads as 2147483647.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
            return static_cast<int>(v);
        }
        // Written by something else: the nearest int is still the player's number.
        const int pinned = v < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        Log::Warning("PlayerPrefs: key '" + name + "' holds " + std::to_string(v) +
                     ", beyond a 32-bit int; read as " + std::to_string(pinned));
        return pinned;
    } else if (kind == 1 && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        // A whole number stored as an integer under kind 1 is taken as well and converted.
        return static_cast<float>(sqlite3_column_double(stmt, 2));
    } else if (kind == 1 && type == SQLITE_NULL) {
        return std::numeric_limits<float>::quiet_NaN();  // SQLite stores NaN as NULL
    } else if (kind == 2 && type == SQLITE_TEXT && sqlite3_column_bytes(stmt, 2) > kMaxValueBytes) {
        Log::Warning("PlayerPrefs: ignoring key '" + name.substr(0, 80) + "': its text is longer than the limit of " +
                     std::to_string(kMaxValueBytes) + " bytes; it reads as its default, and the file keeps it until the"
                     " game saves that key, which replaces it");
        return std::nullopt;
    } else if (kind == 2 && type == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        // Built from the byte count, so text with a NUL inside comes back whole.
        return std::string(text ? text : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
    }
    Log::Warning("PlayerPrefs: ignoring key '" + name + "' (kind " + std::to_string(kind) +
                 " with a value this build cannot read); it reads as its default, and the file keeps it"
                 " until the game saves that key, which replaces it");
    return std::nullopt;
}

// The table exists but not in the shape we write (an old layout): keep it under another
// name instead of dropping someone's data, and start a fresh one.
int ReplaceForeignTable(PrefsDb& db) {
    // Only letters, digits and underscores, so the name can go into the SQL below without quotes.
    const std::string keptAs = "prefs_unreadable_" + UtcStamp("%Y%m%d_%H%M%S");
    int rc = db.Run(("ALTER TABLE prefs RENAME TO " + keptAs).c_str());
    if (rc != SQLITE_OK) return rc;
    Log::Warning("PlayerPrefs: table prefs in " + db.path + " has an unknown layout; kept it as " +
                 keptAs + " and starting from defaults");
    rc = db.Run(kCreateTable);
    if (rc != SQLITE_OK) return rc;
    // Prepared again because the earlier attempt failed against the old table.
    return db.PrepareStatements();
}

// Opens the file, checks it, sets it up and loads it. rows holds data only after success; fail
// empties it, so a second attempt by Open starts clean.
Attempt TryOpen(const std::string& path, std::vector<Row>& rows) {
    Attempt out;
    auto db = std::make_unique<PrefsDb>();
    db->path = path;
    auto fail = [&](int rc, std::string reason) {
        out.failure = Classify(rc);
        // Open reads None as success, so a failure must never carry it.
        if (out.failure == Failure::None) out.failure = Failure::Other;
        out.reason = std::move(reason);
        // Closes the file before Open may rename it, and without a checkpoint when it is corrupt.
        db->Release(out.failure == Failure::Corrupt);
        rows.clear();
        return std::move(out);
    };

    int rc = sqlite3_open_v2(path.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // SQLite usually hands back a handle even when the open fails; the message is read from it,
    // and fail closes it.
    if (rc != SQLITE_OK) return fail(rc, db->Error());
    sqlite3_extended_result_codes(db->handle, 1);
    sqlite3_busy_timeout(db->handle, kOpenBusyTimeoutMs);

    // Checked before switching to WAL: that switch writes the header, and a bad file must
    // be moved aside exactly as we found it.
    std::string check;
    // The check reports damage as rows while the statement itself succeeds, so both the code and
    // the text are tested. A sound file gives the single row "ok". A file that is no database at
    // all tends to surface here too, since opening does not read it.
    rc = db->Run("PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return fail(rc, db->Error());
    if (check != "ok") return fail(SQLITE_CORRUPT, "quick_check: " + check);

    std::string mode;
    rc = db->Run("PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc, db->Error());
    if (mode != "wal") {
        Log::Warning("PlayerPrefs: " + path + " cannot use WAL (journal mode " + mode +
                     "); saves will be slower");
    }
    // Under WAL, NORMAL syncs at checkpoints and not at each commit. A power cut may lose the
    // latest commits but leaves the database consistent.
    rc = db->Run("PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) rc = db->Run(kCreateTable);
    if (rc != SQLITE_OK) return fail(rc, db->Error());

    rc = db->PrepareStatements();
    // Other codes, such as busy, say nothing about the layout and must not cause a rename.
    if ((rc & 0xff) == SQLITE_ERROR) rc = ReplaceForeignTable(*db);
    if (rc != SQLITE_OK) return fail(rc, db->Error());

    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db->handle, kSelectAll, -1, &select, nullptr);
    if ((rc & 0xff) == SQLITE_ERROR) {
        rc = ReplaceForeignTable(*db);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db->handle, kSelectAll, -1, &select, nullptr);
    }
    if (rc != SQLITE_OK) return fail(rc, db->Error());
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        if (rows.size() >= kMaxKeys) {
            Log::Warning("PlayerPrefs: " + path + " holds more than the limit of " + std::to_string(kMaxKeys) +
                         " keys; the rest are not read");
            // Makes the cap look like a normal end to the check after the loop, so the rows read
            // so far are kept.
            rc = SQLITE_DONE;
            break;
        }
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (!name) continue;  // a NULL name cannot be a key we wrote
        if (sqlite3_column_bytes(select, 0) > kMaxNameBytes) continue;  // nor a name that long
        std::string key(name, static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        // A row that cannot be decoded is left out of memory and stays in the file.
        if (auto value = DecodeRow(select, key))
            rows.emplace_back(std::move(key), std::move(*value));
    }
    // Ends the read, which would otherwise stay open on the connection.
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return fail(rc, db->Error());

    // Loading is over; from here the connection serves per-frame flushes.
    sqlite3_busy_timeout(db->handle, kFrameBusyTimeoutMs);
    out.db = std::move(db);
    return out;
}

// Renames the file (and the journal files that belong to it) out of the way. Companions
// must go too: a leftover -wal or -journal would be replayed into the fresh database.
bool MoveAside(const std::string& path, std::string& movedTo, std::string& why) {
    const std::string base = path + ".corrupt-" + UtcStamp("%Y%m%d-%H%M%S");
    std::error_code ec;
    movedTo = base;
    // Looks for a free name, because rename would replace an existing file. If base is taken it
    // tries base-1, then base-2. The -wal name is tested too, so an earlier journal is not
    // overwritten.
    for (int n = 1; fs::exists(movedTo, ec) || fs::exists(movedTo + "-wal", ec); ++n) {
        movedTo = base + "-" + std::to_string(n);
    }
    // The main file goes first: if this fails, nothing has been moved.
    fs::rename(path, movedTo, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string from = path + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, movedTo + suffix, ec);
        if (ec) {
            why = "could not move " + from + ": " + ec.message();
            // Returning false keeps Open from creating a fresh database beside the journal that
            // stayed behind.
            return false;
        }
    }
    return true;
}

}  // namespace

PrefsStore::PrefsStore() = default;
PrefsStore::~PrefsStore() { Close(); }

// Closes the current file first, which flushes to it. On false the store has no file, yet gets and
// sets go on in memory and changes stay dirty for a later Open.
bool PrefsStore::Open(const std::string& dataDir) {
    Close();
    // Unsaved changes are newer than any file; everything else is reloaded from disk.
    std::erase_if(cache_, [this](const auto& entry) { return !dirty_.contains(entry.first); });

    const fs::path dir(dataDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        Log::Error("PlayerPrefs: cannot use save folder " + dataDir + " (" +
                   (ec ? ec.message() : std::string("not a directory")) +
                   "); running without saving");
        return false;
    }
    const std::string path = (dir / kFileName).string();
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        Log::Error("PlayerPrefs: save file " + path +
                   " is not a regular file; running without saving");
        return false;
    }

    std::vector<Row> rows;
    Attempt attempt = TryOpen(path, rows);
    if (attempt.failure == Failure::Corrupt) {
        std::string movedTo, why;
        if (!MoveAside(path, movedTo, why)) {
            Log::Error("PlayerPrefs: save file " + path + " is unreadable (" + attempt.reason +
                       ") and could not be moved aside (" + why + "); running without saving");
            return false;
        }
        Log::Error("PlayerPrefs: save file " + path + " is unreadable (" + attempt.reason +
                   "); moved it to " + movedTo + " and starting from defaults");
        // The path is free now, so SQLite creates a new database. There is no third try: any
        // failure, corruption included, ends in the check below.
        attempt = TryOpen(path, rows);
    }
    if (attempt.failure != Failure::None) {
        Log::Error("PlayerPrefs: cannot open save file " + path + " (" + attempt.reason +
                   "); running without saving");
        return false;
    }

    db_ = std::move(attempt.db);
    for (auto& [name, value] : rows) {
        // For a dirty key the file's row is out of date. That includes a deleted key, which is in
        // dirty_ but not in cache_; loading its row would bring the old value back.
        if (!dirty_.contains(name)) cache_.insert_or_assign(std::move(name), std::move(value));
    }
    // The next failure is then logged even if its text matches one from the previous file.
    lastFlushError_.clear();
    return true;
}

// Makes a last flush, then drops the connection whatever the outcome. cache_ stays, so reads still
// work, and unwritten keys stay dirty for the next Open.
void PrefsStore::Close() {
    if (!db_) return;
    // Replaces the zero wait used by per-frame flushes.
    sqlite3_busy_timeout(db_->handle, kCloseBusyTimeoutMs);
    if (!Flush()) {
        // Names only: values (a token, a nickname) stay out of the log.
        std::vector<std::string> names(dirty_.begin(), dirty_.end());
        std::sort(names.begin(), names.end());
        std::string keys;
        for (const std::string& name : names) keys += (keys.empty() ? "" : ", ") + name;
        Log::Error("PlayerPrefs: closing " + db_->path + " after waiting " + std::to_string(kCloseBusyTimeoutMs) +
                   " ms: could not write " + std::to_string(dirty_.size()) + " keys (" + lastFlushError_ +
                   "); not saved: " + keys);
    }
    db_.reset();
}

bool PrefsStore::IsOpen() const { return db_ != nullptr; }
std::string PrefsStore::Path() const { return db_ ? db_->path : std::string(); }

template <typename T>
T PrefsStore::Get(const std::string& key, T def) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return def;
    // There is no conversion between types: GetFloat on a key that holds int 3 returns def, not
    // 3.0.
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : def;
}

int PrefsStore::GetInt(const std::string& key, int def) const { return Get<int>(key, def); }
float PrefsStore::GetFloat(const std::string& key, float def) const { return Get<float>(key, def); }
std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
    return Get<std::string>(key, def);
}

// Every setter comes through here. Storing an equal value returns early, so setting the same
// number each frame causes no write. Going from 1 to 2 and back to 1 before a flush still leaves
// the key dirty.
void PrefsStore::Put(const std::string& key, Value value) {
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        if (SameValue(it->second, value)) return;
        it->second = std::move(value);
    } else {
        cache_.emplace(key, std::move(value));
    }
    dirty_.insert(key);
}

void PrefsStore::SetInt(const std::string& key, int value) { Put(key, value); }
void PrefsStore::SetFloat(const std::string& key, float value) { Put(key, value); }
void PrefsStore::SetString(const std::string& key, const std::string& value) { Put(key, value); }

bool PrefsStore::HasKey(const std::string& key) const { return cache_.contains(key); }

void PrefsStore::DeleteKey(const std::string& key) {
    // The mark is what makes Flush remove the row; without it the key would return with the next
    // Open.
    if (cache_.erase(key) > 0) dirty_.insert(key);
}

void PrefsStore::DeleteAll() {
    // Names are marked before the clear that loses them. Keys deleted earlier are already in
    // dirty_.
    for (const auto& entry : cache_) dirty_.insert(entry.first);
    cache_.clear();
}

// Drops unsaved changes along with the values, so anything worth keeping must be flushed
// beforehand.
void PrefsStore::ClearMemory() {
    cache_.clear();
    dirty_.clear();
}

std::size_t PrefsStore::DirtyCount() const { return dirty_.size(); }

bool PrefsStore::Flush() {
    // With no file open this also counts as success, and dirty_ keeps its keys.
    if (dirty_.empty() || !db_) return true;
    PrefsDb& db = *db_;

    auto bindKey = [](sqlite3_stmt* stmt, const std::string& key) {
        // SQLITE_STATIC makes SQLite use our bytes without copying. The key lives in dirty_ and
        // the text in cache_, and neither changes until the bindings are cleared.
        return sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    };
    auto write = [&](const std::string& key) {
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            int rc = bindKey(db.remove, key);
            return rc == SQLITE_OK ? PrefsDb::StepOnce(db.remove) : rc;
        }
        const Value& value = it->second;
        int rc = bindKey(db.upsert, key);
        // The index is the number DecodeRow expects as kind.
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(db.upsert, 2, static_cast<int>(value.index()));
        if (rc == SQLITE_OK) {
            if (const int* i = std::get_if<int>(&value)) {
                rc = sqlite3_bind_int(db.upsert, 3, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                // Every float fits a double exactly, so the value reads back bit for bit, except
                // NaN, which SQLite stores as NULL.
                rc = sqlite3_bind_double(db.upsert, 3, static_cast<double>(*f));
            } else {
                const std::string& s = std::get<std::string>(value);
                rc = sqlite3_bind_text(db.upsert, 3, s.data(), static_cast<int>(s.size()),
                                       SQLITE_STATIC);
            }
        }
        return rc == SQLITE_OK ? PrefsDb::StepOnce(db.upsert) : rc;
    };

    // Fails at once if another connection holds the write lock; nothing has been written then.
    int rc = PrefsDb::StepOnce(db.begin);
    if (rc == SQLITE_OK) {
        for (const std::string& key : dirty_) {
            rc = write(key);
            // One failed key gives up the whole batch: the commit is skipped and no key is saved
            // alone.
            if (rc != SQLITE_OK) break;
        }
    }
    if (rc == SQLITE_OK) rc = PrefsDb::StepOnce(db.commit);
    // Bound text points into our strings; drop it before they can change.
    sqlite3_clear_bindings(db.upsert);
    sqlite3_clear_bindings(db.remove);

    if (rc != SQLITE_OK) {
        // Read before the rollback, which would replace the message.
        std::string message = db.Error();
        // Autocommit is off only inside a transaction. After a failed BEGIN, or an error on which
        // SQLite rolled back by itself, there is nothing to undo.
        if (!sqlite3_get_autocommit(db.handle)) PrefsDb::StepOnce(db.rollback);
        // A disk that stays full would otherwise log sixty lines a second.
        if (message != lastFlushError_) {
            Log::Error("PlayerPrefs: could not write " + std::to_string(dirty_.size()) +
                       " keys to " + db.path + ": " + message +
                       "; keeping them for the next flush");
            lastFlushError_ = std::move(message);
        }
        return false;
    }
    if (!lastFlushError_.empty()) {
        Log::Log("PlayerPrefs: saving to " + db.path + " works again (" +
                 std::to_string(dirty_.size()) + " keys written)");
        lastFlushError_.clear();
    }
    dirty_.clear();
    // Counts only flushes that wrote something; the early return above does not reach it.
    ++commits_;
    return true;
}

// ---- process-wide facade -----------------------------------------------------------------

PrefsStore& PlayerPrefs::Store() {
    // Touch the log first so it is destroyed after the store, whose exit-time flush may log.
    static const bool logReady = (static_cast<void>(Log::Filter()), true);
    // Built on first use. At exit its destructor closes the file and so flushes what is left.
    static PrefsStore store;
    static_cast<void>(logReady);
    return store;
}

bool PlayerPrefs::Open(const std::string& dataDir) { return Store().Open(dataDir); }
void PlayerPrefs::Close() { Store().Close(); }
bool PlayerPrefs::Flush() { return Store().Flush(); }
// The result is dropped; Flush logs the failure itself and keeps the keys.
void PlayerPrefs::Save() { Store().Flush(); }

int PlayerPrefs::GetInt(const std::string& key, int def) { return Store().GetInt(key, def); }
float PlayerPrefs::GetFloat(const std::string& key, float def) {
    return Store().GetFloat(key, def);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    return Store().GetString(key, def);
}
void PlayerPrefs::SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Store().SetString(key, value);
}
int PlayerPrefs::GetIntClamped(const std::string& key, int def, int lo, int hi) {
    // std::clamp is undefined when lo is above hi, so reversed bounds are swapped: 10 and 0 act as
    // 0 and 10.
    if (hi < lo) std::swap(lo, hi);
    // The default is clamped too, so the result lies in the range even for a missing key.
    return std::clamp(Store().GetInt(key, def), lo, hi);
}
float PlayerPrefs::GetFloatClamped(const std::string& key, float def, float lo, float hi) {
    if (hi < lo) std::swap(lo, hi);
    const float v = Store().GetFloat(key, def);
    // NaN fails every comparison and would pass through clamp unchanged, so the default takes its
    // place.
    if (std::isnan(v)) return std::clamp(def, lo, hi);
    return std::clamp(v, lo, hi);
}
int PlayerPrefs::SaturatingAdd(int a, int b) {
    int out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    // Overflow needs both numbers to have the same sign, so the sign of b tells the direction: the
    // largest int plus 1 stays the largest, the smallest plus -1 stays the smallest.
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
bool PlayerPrefs::HasKey(const std::string& key) { return Store().HasKey(key); }
void PlayerPrefs::DeleteKey(const std::string& key) { Store().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }

void PlayerPrefs::ResetForBoot() {
    // Close comes first because it flushes; clearing before it would discard the pending changes.
    Store().Close();
    Store().ClearMemory();
}

}  // namespace engine
