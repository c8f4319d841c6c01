// The string formats kept in saved data, from arbitrary bytes: the completed-level list read
// at start-up (comma-separated ids) and any string value through the save file itself, which
// must come back byte for byte after a reopen (embedded NULs, invalid UTF-8 and all).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/progression/LevelStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string dir;
    static const bool ready = [] {
        engine::Log::SetStderr(false);
        char tmpl[] = "/tmp/dd-fuzz-prefs-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto ids = DataScripts::LevelStrings::ParseIdList(text, "Completed level id error : ");
    std::string written = "-1";
    for (int id : ids) written += "," + std::to_string(id);
    const auto again = DataScripts::LevelStrings::ParseIdList(written, "fuzz: ");
    if (again.size() != ids.size() + 1) __builtin_trap();

    engine::PrefsStore store;
    if (!store.Open(dir)) std::abort();
    // The input as a key too, under a prefix so it never lands on the value's own key.
    const std::string key = "fuzz_" + text.substr(0, 64);
    store.SetString("CompletedLevels", text);
    store.SetString(key, "key from the input");
    if (!store.Flush()) std::abort();
    store.Close();
    store.ClearMemory();
    if (!store.Open(dir)) std::abort();
    if (store.GetString("CompletedLevels", "<absent>") != text) __builtin_trap();
    if (store.GetString(key, "<absent>") != "key from the input") __builtin_trap();
    store.DeleteKey(key);
    store.Close();
    return 0;
}
