// The watch loop of tarvex-convert --watch against a scripted folder.
#include "tools/convert_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <set>

#include "platform/interrupts.h"

namespace tarvex {
namespace {

// A folder whose changes come from a script, one batch per wait, on a clock of its own; the
// wait moves the clock on by its timeout when the script has nothing.
class ScriptedFolder final : public FolderWatch {
  public:
    explicit ScriptedFolder(bool tellsOfClosing) : tellsOfClosing_(tellsOfClosing) {}
    std::deque<FolderChanges> script;
    std::set<std::string> held;
    std::int64_t now = 0;
    std::vector<int> waits;

    FolderChanges Wait(int timeoutMs) override {
        waits.push_back(timeoutMs);
        if (script.empty()) throw InterruptRequested{SIGTERM};
        FolderChanges next = script.front();
        script.pop_front();
        if (next.files.empty() && !next.folderGone) now += timeoutMs;
        return next;
    }
    bool TellsOfClosing() const override { return tellsOfClosing_; }
    bool HeldByWriter(const std::string& name) override { return held.count(name) != 0; }

  private:
    bool tellsOfClosing_;
};

// The files converted, in order, with "|" where a round of them ended (the page made again).
std::vector<std::string> Watched(ScriptedFolder& folder,
                                 const std::vector<std::string>& existing = {}) {
    std::vector<std::string> converted;
    WatchHooks hooks{[&](const std::string& name) { converted.push_back(name); },
                     [&folder] { return folder.now; }, [] {},
                     [&converted] { converted.emplace_back("|"); }};
    try {
        EXPECT_EQ(RunWatch(folder, existing, WatchTimes{}, hooks), WatchEnd::FolderGone);
    } catch (const InterruptRequested&) {
    }
    return converted;
}

FolderChanges Changed(const std::string& name, bool finished) {
    return {{{name, finished}}, false};
}
const FolderChanges kNothing{};

TEST(ConvertWatchLoop, ConvertsAClosedDataFileOnceAfterItsLastWrite) {
    ScriptedFolder folder(true);
    folder.script = {Changed("R1.DAT", false),
                     Changed("R1.DAT", true),
                     Changed("R1.DAT", false),
                     kNothing,
                     Changed("R1.DAT", true),
                     Changed("notes.txt", true),
                     kNothing};
    // Written, closed, written again before the settling time: only the last closing counts.
    EXPECT_EQ(Watched(folder, {"R0.DAT", "F00001.CSV"}),
              (std::vector<std::string>{"R0.DAT", "|", "R1.DAT", "|"}));
    EXPECT_EQ(folder.waits.front(), WatchTimes{}.idleWaitMs);
    // Nothing waits a second with a closed file due sooner.
    EXPECT_NE(std::find(folder.waits.begin(), folder.waits.end(), WatchTimes{}.settleMs),
              folder.waits.end());
}

TEST(ConvertWatchLoop, WithoutClosingNewsAFileWaitsUntilQuietAndFree) {
    ScriptedFolder folder(false);
    folder.held = {"R1.DAT"};
    folder.script = {Changed("R1.DAT", false), kNothing, kNothing, kNothing};
    EXPECT_TRUE(Watched(folder).empty());  // held by its writer all along
    ScriptedFolder freed(false);
    freed.script = {Changed("R1.DAT", false), kNothing, kNothing};
    EXPECT_EQ(Watched(freed), (std::vector<std::string>{"R1.DAT", "|"}));
    EXPECT_GE(freed.now, WatchTimes{}.quietMs);
}

TEST(ConvertWatchLoop, EndsWhenTheFolderGoes) {
    ScriptedFolder folder(true);
    folder.script = {FolderChanges{{}, true}};
    EXPECT_TRUE(Watched(folder).empty());
    EXPECT_TRUE(folder.script.empty());
}

}  // namespace
}  // namespace tarvex
