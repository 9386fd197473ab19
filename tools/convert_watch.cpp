/*
 * Keeps a map from file name to the time its conversion falls due, in milliseconds of hooks.nowMs.
 * In each round RunWatch sleeps no longer than the earliest due time, Note sets, moves or drops
 * due times from the folder's events, and ConvertDue takes out and converts what has come due.
 * Files present at the start bypass the map.
 */
#include "tools/convert_watch.h"

#include <algorithm>
#include <map>

namespace tarvex {

namespace {

using Pending = std::map<std::string, std::int64_t>;  // name -> when it is due

// The earliest due time shortens the idle wait: with idleWaitMs 1000, files due in 500 and 1800
// give 500. An overdue file gives 0, not a negative wait.
int WaitFor(const Pending& pending, std::int64_t now, const WatchTimes& times) {
    std::int64_t wait = times.idleWaitMs;
    for (const auto& [name, due] : pending) wait = std::min(wait, due - now);
    return static_cast<int>(std::max<std::int64_t>(wait, 0));
}

void Note(const FolderWatch& watch, const FolderEvent& event, std::int64_t now,
          const WatchTimes& times, Pending& pending) {
    if (!IsDataFileName(event.name)) return;
    if (event.finished) {
        // A repeated event overwrites the due time: with settleMs 500, closings at 1000 and 1300
        // leave one entry, due at 1800.
        pending[event.name] = now + times.settleMs;
    } else if (watch.TellsOfClosing()) {
        // Written again: its closing will tell when it is done.
        pending.erase(event.name);
    } else {
        pending[event.name] = now + times.quietMs;
    }
}

// Whether a file was converted.
bool ConvertDue(FolderWatch& watch, const WatchTimes& times, const WatchHooks& hooks,
                Pending& pending) {
    bool converted = false;
    // Read once per round: a file that comes due during a long conversion stays pending, and the
    // next wait is then 0.
    const std::int64_t now = hooks.nowMs();
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->second > now) {
            ++it;
        } else if (!watch.TellsOfClosing() && watch.HeldByWriter(it->first)) {
            it->second = now + times.quietMs;
            ++it;
        } else {
            // Copied because the erase destroys the key, and the name is still needed after it.
            const std::string name = it->first;
            it = pending.erase(it);
            hooks.checkStop();
            hooks.convert(name);
            converted = true;
        }
    }
    return converted;
}

void AfterFiles(const WatchHooks& hooks) {
    if (hooks.afterFiles) hooks.afterFiles();
}

}  // namespace

bool IsDataFileName(const std::string& name) {
    // At least one character must precede the extension, so a bare .DAT is refused.
    if (name.size() < 5) return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return extension == ".DAT";
}

WatchEnd RunWatch(FolderWatch& watch, const std::vector<std::string>& existing,
                  const WatchTimes& times, const WatchHooks& hooks) {
    bool converted = false;
    for (const std::string& name : existing) {
        if (!IsDataFileName(name)) continue;
        hooks.checkStop();
        hooks.convert(name);
        converted = true;
    }
    if (converted) AfterFiles(hooks);
    Pending pending;
    for (;;) {
        hooks.checkStop();
        const FolderChanges changes = watch.Wait(WaitFor(pending, hooks.nowMs(), times));
        if (changes.folderGone) return WatchEnd::FolderGone;
        const std::int64_t now = hooks.nowMs();
        for (const FolderEvent& event : changes.files) Note(watch, event, now, times, pending);
        if (ConvertDue(watch, times, hooks, pending)) AfterFiles(hooks);
    }
}

}  // namespace tarvex
