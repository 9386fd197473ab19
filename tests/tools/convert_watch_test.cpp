// tarvex-convert --watch as a user runs it, on a real folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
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

// tarvex-convert --watch ARGS run in dir, its rows in dir/log and its messages in dir/err;
// prepare runs in the new process first (to give up root, say).
class WatchRun {
  public:
    WatchRun(const fs::path& dir, const std::vector<std::string>& args,
             const std::function<void()>& prepare = {})
        : dir_(dir) {
        pid_ = ::fork();
        if (pid_ != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // watching by then
            return;
        }
        if (::chdir(dir.c_str()) != 0 || !::freopen("log", "w", stdout) ||
            !::freopen("err", "w", stderr)) {
            ::_exit(127);
        }
        if (prepare) prepare();
        std::vector<char*> argv{const_cast<char*>(TARVEX_CONVERT_PATH),
                                const_cast<char*>("--watch")};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TARVEX_CONVERT_PATH, argv.data());
        ::_exit(127);
    }
    ~WatchRun() {
        if (pid_ > 0 && exit_ == kRunning) Stop();
    }
    WatchRun(const WatchRun&) = delete;
    WatchRun& operator=(const WatchRun&) = delete;

    std::string Log() const { return ReadFile(dir_ / "log"); }
    std::string Err() const { return ReadFile(dir_ / "err"); }
    // Waits until the log holds text.
    bool Logged(const std::string& text) const {
        return WaitUntil([&] { return Log().find(text) != std::string::npos; });
    }
    // SIGTERM, then its exit status (-1 when it did not exit by itself).
    int Stop() {
        ::kill(pid_, SIGTERM);
        return End();
    }
    // Its exit status once it has ended by itself; killed after five seconds.
    int End() {
        int status = 0;
        if (!WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_;
    }

  private:
    static constexpr int kRunning = -2;
    fs::path dir_;
    pid_t pid_ = -1;
    int exit_ = kRunning;
};

// The program on a real folder: a file copied in, one written in pieces, one moved in and a
// file that is no data file; SIGTERM then ends it with exit 0 and every CSV file finished.
TEST(ConvertWatch, ConvertsWhatLandsAndEndsCleanly) {
    TempDir dir;
    fs::create_directory(dir.path / "in");
    fs::create_directory(dir.path / "out");
    WatchRun watch(dir.path, {"-o", "out", "in"});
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
    EXPECT_EQ(watch.Stop(), 0) << watch.Err();
    EXPECT_EQ(CsvFiles(dir.path / "out"),
              (std::vector<std::string>{"F00001.CSV", "F00002.CSV", "F00010.CSV", "F00011.CSV",
                                        "F00020.CSV"}));
    for (const std::string& name : CsvFiles(dir.path / "out")) {
        EXPECT_NE(ReadFile(dir.path / "out" / name).find(" Hours"), std::string::npos) << name;
    }
    const std::string log = watch.Log();
    EXPECT_NE(log.find("R2.DAT: 2 new flights converted, no faults"), std::string::npos) << log;
    EXPECT_EQ(log.find("notes"), std::string::npos) << log;
}

std::vector<std::string> FilesUnder(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        names.push_back(fs::relative(entry.path(), dir));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// --report: the page is made once the first file is in, and made again, as a new file renamed
// over the old one, when the next lands; nothing temporary stays beside it.
TEST(ConvertWatch, KeepsTheFolderPageUpToDate) {
    TempDir dir;
    fs::create_directory(dir.path / "in");
    fs::create_directory(dir.path / "out");
    const fs::path page = dir.path / "page.html";
    WatchRun watch(dir.path, {"-q", "-o", "out", "--report", "page.html", "in"});
    WriteFile(dir.path / "in" / "R1.DAT", Download(2, 1));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(page).find("</html>") != std::string::npos; }))
        << watch.Err();
    const std::string first = ReadFile(page);
    EXPECT_NE(first.find("R1.DAT"), std::string::npos);
    EXPECT_NE(first.find("Flight 2 &#183;"), std::string::npos);
    struct stat before {};
    ASSERT_EQ(::stat(page.c_str(), &before), 0);

    WriteFile(dir.path / "in" / "R2.DAT", Download(2, 10));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(page).find("R2.DAT") != std::string::npos; }))
        << watch.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string second = ReadFile(page);
    EXPECT_NE(second.find("R1.DAT"), std::string::npos);
    EXPECT_NE(second.find("Flight 11 &#183;"), std::string::npos);
    struct stat after {};
    ASSERT_EQ(::stat(page.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written over in place";
    EXPECT_EQ(watch.Stop(), 0) << watch.Err();
    EXPECT_EQ(watch.Err(), "tarvex-convert: Terminated: the watch has ended\n");
    EXPECT_EQ(FilesUnder(dir.path),
              (std::vector<std::string>{"err", "in", "in/R1.DAT", "in/R2.DAT", "log", "out",
                                        "out/F00001.CSV", "out/F00002.CSV", "out/F00010.CSV",
                                        "out/F00011.CSV", "page.html"}));
}

// The rows of a log that start with a watch row's time ("HH:MM:SS  ").
std::vector<std::string> WatchRows(const std::string& log) {
    std::vector<std::string> rows;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const bool timed =
            line.size() > 10 && line[2] == ':' && line[5] == ':' && line.compare(8, 2, "  ") == 0;
        rows.push_back(timed ? line.substr(10) : "untimed: " + line);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives up root for the program (as runuser -u nobody would), so that a file without read
// permission cannot be read; the folders it works in are the user's.
constexpr uid_t kNobody = 65534;
void AsNobodyIfRoot() {
    if (::getuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
}
void GiveToNobodyIfRoot(const fs::path& path) {
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
}

// With -q the watch prints its one row per file and nothing else. A file that is not a data
// file, a truncated one, one that cannot be opened and a FIFO (which is never waited on) each
// get a row saying so, and the watch goes on; a file with nothing new gets one row; a folder that
// goes ends it with exit 2.
TEST(ConvertWatch, BadFilesGetTheirRowAndTheWatchGoesOn) {
    TempDir dir;
    const fs::path in = dir.path / "in";
    fs::create_directory(in);
    fs::create_directory(dir.path / "out");
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_exec);
    GiveToNobodyIfRoot(in);
    GiveToNobodyIfRoot(dir.path / "out");
    WatchRun watch(dir.path, {"-q", "-o", "out", "in"}, AsNobodyIfRoot);
    WriteFile(in / "R1.DAT", "not a data file\r\n");
    const std::string whole = Download(3, 10);
    WriteFile(in / "R2.DAT", whole.substr(0, whole.size() * 2 / 3));
    WriteFile(dir.path / "R3.DAT", Download(1, 20));
    fs::permissions(dir.path / "R3.DAT", fs::perms::none);
    fs::rename(dir.path / "R3.DAT", in / "R3.DAT");
    ASSERT_EQ(::mkfifo((in / "R5.DAT").c_str(), 0644), 0);
    const int fifo = ::open((in / "R5.DAT").c_str(), O_RDWR);  // a writer that closes it
    ASSERT_GE(fifo, 0);
    ::close(fifo);
    WriteFile(in / "R4.DAT", Download(2, 1));
    ASSERT_TRUE(watch.Logged("R5.DAT:")) << watch.Err();
    WriteFile(in / "R4.DAT", Download(2, 1));  // the same download again
    ASSERT_TRUE(watch.Logged("skipped")) << watch.Log();
    fs::remove_all(in);
    EXPECT_EQ(watch.End(), 2);
    EXPECT_EQ(
        WatchRows(watch.Log()),
        (std::vector<std::string>{"R1.DAT: 0 new flights converted, failed, as shown above",
                                  "R2.DAT: 2 new flights converted, faults, as shown above",
                                  "R3.DAT: 0 new flights converted, failed, as shown above",
                                  "R4.DAT: 2 new flights converted, no faults",
                                  "R4.DAT: skipped, all 2 flights have CSV files already",
                                  "R5.DAT: 0 new flights converted, failed, as shown above"}));
    const std::string err = watch.Err();
    EXPECT_NE(err.find("R1.DAT: not a data file\n"), std::string::npos) << err;
    EXPECT_NE(err.find("R2.DAT: 1 flight cut short, the file is incomplete\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("R3.DAT: cannot be opened"), std::string::npos) << err;
    EXPECT_NE(err.find("R5.DAT: cannot be opened"), std::string::npos) << err;
    EXPECT_NE(err.find("in: the folder is gone: the watch has ended\n"), std::string::npos) << err;
    EXPECT_EQ(CsvFiles(dir.path / "out"),
              (std::vector<std::string>{"F00001.CSV", "F00002.CSV", "F00010.CSV", "F00011.CSV"}));
}

// A run that could not write every CSV file leaves the flights without one new: when the file
// changes again only those are converted (none twice). Here flight 2's 53 names are taken.
TEST(ConvertWatch, AFlightThatGotNoCsvFileIsTriedAgain) {
    TempDir dir;
    fs::create_directory(dir.path / "in");
    const fs::path out = dir.path / "out";
    fs::create_directory(out);
    std::vector<std::string> taken{"F00002.CSV"};
    for (char c = 'A'; c <= 'Z'; ++c) {
        taken.push_back(std::string("F00002") + c + ".CSV");
        taken.push_back(std::string("F00002A") + c + ".CSV");
    }
    for (const std::string& name : taken) WriteFile(out / name, "");
    WatchRun watch(dir.path, {"-q", "-o", "out", "in"});
    WriteFile(dir.path / "in" / "R1.DAT", Download(2, 1));
    ASSERT_TRUE(watch.Logged("failed")) << watch.Log();
    fs::remove(out / "F00002AZ.CSV");
    WriteFile(dir.path / "in" / "R1.DAT", Download(2, 1));
    ASSERT_TRUE(watch.Logged("no faults")) << watch.Log();
    EXPECT_EQ(watch.Stop(), 0);
    EXPECT_EQ(WatchRows(watch.Log()),
              (std::vector<std::string>{"R1.DAT: 1 new flight converted, failed, as shown above",
                                        "R1.DAT: 1 new flight converted, no faults"}));
    EXPECT_TRUE(fs::exists(out / "F00001.CSV"));
    EXPECT_FALSE(fs::exists(out / "F00001A.CSV")) << "flight 1 converted twice";
    EXPECT_NE(ReadFile(out / "F00002AZ.CSV").find(" Hours"), std::string::npos);
}

}  // namespace
}  // namespace tarvex
