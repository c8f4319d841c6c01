#pragma once
// The player's saved data: small named ints, floats and strings kept in a SQLite file.
// Reads hit an in-memory cache; writes are batched and land on disk at Flush(), which the
// app calls once per frame, so a crash loses at most the current frame and never tears a save.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace engine {

namespace detail {
struct PrefsDb;  // the open SQLite connection; kept out of this header
}

// Main-thread only: the game touches prefs from gameplay and UI code on one thread.
class PrefsStore {
  public:
    PrefsStore();
    ~PrefsStore();  // Close()s, so pending changes are written
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens or creates DATADIR/playerprefs.db and loads it. Unsaved changes made before
    // Open() survive and win over the file. A corrupt file is moved aside and the store
    // starts empty. Returns false (and keeps working from memory) if nothing can be saved.
    bool Open(const std::string& dataDir);
    // Flushes and releases the file. Values stay readable from memory.
    void Close();
    bool IsOpen() const;
    // The save file in use; empty while memory-only.
    std::string Path() const;
    // Transactions written so far: a copy of the file kept elsewhere (the browser's storage)
    // is taken again when this moves.
    std::uint64_t commits() const { return commits_; }

    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes every change since the last successful flush in one transaction. On failure the
    // changes stay pending for the next call. Memory-only stores return true.
    bool Flush();
    std::size_t DirtyCount() const;

    // Drops everything held in memory, unsaved changes included; the file is not touched.
    void ClearMemory();

    using Value = std::variant<int, float, std::string>;  // index == kind column
    // Every key held now, with its value (a replay starts from them).
    const std::unordered_map<std::string, Value>& Entries() const { return cache_; }

  private:
    template <typename T>
    T Get(const std::string& key, T def) const;
    void Put(const std::string& key, Value value);

    std::unique_ptr<detail::PrefsDb> db_;
    std::unordered_map<std::string, Value> cache_;
    // Keys whose on-disk row is stale; a dirty key missing from cache_ is a pending delete.
    std::unordered_set<std::string> dirty_;
    std::string lastFlushError_;
    std::uint64_t commits_ = 0;  // so a disk that keeps failing logs once, not every frame
};

// The game's process-wide prefs.
class PlayerPrefs {
  public:
    static bool Open(const std::string& dataDir);
    static void Close();
    static bool Flush();  // end of every frame and at exit
    static void Save();   // same as Flush, for call sites that read better this way

    static int GetInt(const std::string& key, int def = 0);
    static float GetFloat(const std::string& key, float def = 0);
    static std::string GetString(const std::string& key, const std::string& def = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    // Saved numbers live in a file anyone can edit: a reader that does arithmetic on one reads
    // it clamped to the range it can use (lo..hi, def while absent; a NaN float reads as def).
    static int GetIntClamped(const std::string& key, int def, int lo, int hi);
    static float GetFloatClamped(const std::string& key, float def, float lo, float hi);
    // a + b pinned at the int limits instead of wrapping, for counters grown from saved values.
    static int SaturatingAdd(int a, int b);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    static PrefsStore& Store();
    // Closes (flushing) and forgets the cache, so a test can boot the game again from scratch.
    static void ResetForBoot();
};

}  // namespace engine
