// tarvex-convert --watch as a user runs it, on a real folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "generator/data_file_generator.h"
#include "run_program.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string Download(int flights, int first) {
    sample::GeneratorOptions options;
    options.flights = flights;
    options.firstFlightNumber = static_cast<std::uint16_t>(first);
    options.bytesPerFlight = 3000;
    return sample::GenerateDataFile(options);
}

std::vector<std::string> CsvFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

// The program on a real folder: a file copied in, one written in pieces, one moved in and a
// file that is no data file; SIGTERM then ends it with exit 0 and every CSV file finished.
TEST(ConvertWatch, ConvertsWhatLandsAndEndsCleanly) {
    TempDir dir;
    fs::create_directory(dir.path / "in");
    fs::create_directory(dir.path / "out");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::chdir(dir.path.c_str());
        ::freopen("log", "w", stdout);
        ::execl(TARVEX_CONVERT_PATH, TARVEX_CONVERT_PATH, "--watch", "-o", "out", "in", nullptr);
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    WriteFile(dir.path / "in" / "R1.DAT", Download(2, 1));
    WriteFile(dir.path / "in" / "notes.DAT.txt", "not a data file");
    EXPECT_TRUE(WaitUntil([&] { return CsvFiles(dir.path / "out").size() == 2; }));

    const std::string slow = Download(2, 10);
    {
        std::ofstream out(dir.path / "in" / "R2.DAT", std::ios::binary);
        for (std::size_t at = 0; at < slow.size(); at += slow.size() / 4 + 1) {
            out << slow.substr(at, slow.size() / 4 + 1) << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            EXPECT_EQ(CsvFiles(dir.path / "out").size(), 2u) << "converted before its end";
        }
    }
    WriteFile(dir.path / "R3.DAT", Download(1, 20));
    fs::rename(dir.path / "R3.DAT", dir.path / "in" / "R3.DAT");
    EXPECT_TRUE(WaitUntil([&] { return CsvFiles(dir.path / "out").size() == 5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ::kill(pid, SIGTERM);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(CsvFiles(dir.path / "out"),
              (std::vector<std::string>{"F00001.CSV", "F00002.CSV", "F00010.CSV", "F00011.CSV",
                                        "F00020.CSV"}));
    for (const std::string& name : CsvFiles(dir.path / "out")) {
        EXPECT_NE(ReadFile(dir.path / "out" / name).find(" Hours"), std::string::npos) << name;
    }
    const std::string log = ReadFile(dir.path / "log");
    EXPECT_NE(log.find("R2.DAT: 2 new flights converted, no faults"), std::string::npos) << log;
    EXPECT_EQ(log.find("notes"), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvex
