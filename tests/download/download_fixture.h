// A download on the test doubles, with a waiter that can change the world at set times.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doubles/console_memory.h"
#include "doubles/files_memory.h"
#include "doubles/serial_fake.h"
#include "download/download.h"
#include "state/session.h"

namespace tarvex::testing {

// A FakeWaiter that runs scripted actions (pull the cable out, change the date) when the fake
// clock reaches their time.
class ScriptedWaiter final : public Waiter {
  public:
    ScriptedWaiter(FakeClock& clock, FakeSerialPort& serial)
        : clock_(clock), inner_(clock, &serial) {}
    void At(std::int64_t ms, std::function<void()> action) {
        actions_.emplace_back(ms, std::move(action));
    }
    void WaitForInput(int timeoutMs) override {
        inner_.WaitForInput(UpToNextAction(timeoutMs));
        RunDueActions();
    }
    void Sleep(int ms) override {
        inner_.Sleep(UpToNextAction(ms));
        RunDueActions();
    }

  private:
    int UpToNextAction(int ms) const {
        const std::int64_t now = clock_.MonotonicMs();
        for (const auto& entry : actions_) {
            if (entry.first > now)
                ms = static_cast<int>(std::min<std::int64_t>(ms, entry.first - now));
        }
        return ms;
    }
    void RunDueActions() {
        const std::int64_t now = clock_.MonotonicMs();
        for (auto it = actions_.begin(); it != actions_.end();) {
            if (it->first <= now) {
                auto action = std::move(it->second);
                it = actions_.erase(it);
                action();
            } else {
                ++it;
            }
        }
    }

    FakeClock& clock_;
    FakeWaiter inner_;
    std::vector<std::pair<std::int64_t, std::function<void()>>> actions_;
};

// What no double can bring about: a count past 2 GiB is set, not sent.
struct DownloadProbe {
    static void CountWritten(Download& download, std::int64_t bytes) {
        download.record_.run.bytesWritten = bytes;
    }
};

class DownloadTest : public ::testing::Test {
  protected:
    explicit DownloadTest(std::int32_t startSeconds = 12 * 3600) : clock(startSeconds) {
        download.UsePort("COM1:", "19200");
    }

    // Row 4 of the download screen each time it was complete: the line-log texts that start
    // with the time and reach the file name column.
    std::vector<std::string> StatusRowsLogged() const {
        std::vector<std::string> rows;
        for (const auto& line : console.lineLog) {
            if (line.size() >= 36 && line[2] == ':' && line[5] == ':') rows.push_back(line);
        }
        return rows;
    }
    // The download, keeping the name of the file it kept.
    void RunDownload() { keptName = DownloadNewData(download); }
    bool Logged(const std::string& text) const {
        for (const auto& line : console.lineLog) {
            if (line == text) return true;
        }
        return false;
    }

    FakeClock clock;
    MemoryConsole console{&clock};
    MemoryFileSystem files;
    FakeSerialPort serial{clock};
    ScriptedWaiter waiter{clock, serial};
    Platform platform{console, files, clock, serial, waiter};
    Session session{platform};
    Download download{session};
    std::string keptName;
};

}  // namespace tarvex::testing
