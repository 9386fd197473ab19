/*
 * Runs one set of promises against each backend that FilesBackends returns. FileSystemContract
 * makes a new FilesUnderTest for each test and works on it from two sides: files() is the
 * interface under test, while folder() plants files and reads results without going through it.
 * MemoryFiles looks straight into the containers of a MemoryFileSystem; DiskFiles uses the
 * standard library in a temporary folder that it makes the working directory, so relative names
 * mean the same to both sides. A test has to sync or close a CSV channel before it relies on the
 * content, since lines may still be gathered.
 */
#include "files_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "doubles/files_memory.h"
#include "platform/failure_codes.h"
#include "support/every_csv_channel.h"

namespace tarvex::testing {

namespace fs = std::filesystem;

namespace {

class MemoryFiles final : public FilesUnderTest {
  public:
    FileSystem& Files() override { return files_; }
    void Make(const std::string& name, const std::string& content) override {
        files_.files[name] = content;
    }
    void MakeFolder(const std::string& name) override { files_.folders.insert(name); }
    std::string Content(const std::string& name) override {
        auto it = files_.files.find(name);
        // A missing file gives an empty string here and in DiskFiles, so Content can't tell it
        // from an empty file; Names and ProbeName can.
        return it == files_.files.end() ? std::string() : it->second;
    }
    std::vector<std::string> Names() override {
        std::vector<std::string> names(files_.folders.begin(), files_.folders.end());
        for (const auto& entry : files_.files) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    MemoryFileSystem files_;
};

// Changes the working directory of the whole process, so two of these can't be in use side by
// side.
class DiskFiles final : public FilesUnderTest {
  public:
    explicit DiskFiles(const std::function<std::unique_ptr<FileSystem>()>& make)
        : previous_(fs::current_path()) {
        // A random suffix keeps test processes that run at the same time out of each other's
        // folders.
        std::random_device entropy;
        folder_ = fs::temp_directory_path() / ("tarvex-files-" + std::to_string(entropy()));
        fs::create_directory(folder_);
        fs::current_path(folder_);
        // Made only after the directory change, so that the backend starts out in the new folder.
        files_ = make();
    }
    ~DiskFiles() override {
        // The backend goes first, while its folder is still there. The process then leaves the
        // folder, since some systems refuse to remove a working directory.
        files_.reset();
        fs::current_path(previous_);
        // With an error code, remove_all reports a file system error instead of throwing, and an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    DiskFiles(const DiskFiles&) = delete;
    DiskFiles& operator=(const DiskFiles&) = delete;

    FileSystem& Files() override { return *files_; }
    void Make(const std::string& name, const std::string& content) override {
        // The temporary stream is closed at the end of the statement, so the content is in the
        // file when Make returns. Binary mode keeps line feeds as they are on Windows.
        std::ofstream(name, std::ios::binary) << content;
    }
    void MakeFolder(const std::string& name) override { fs::create_directory(name); }
    std::string Content(const std::string& name) override {
        // A stream of its own sees only what the backend has handed to the system, not what it
        // still gathers.
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(".")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path previous_;
    fs::path folder_;
    std::unique_ptr<FileSystem> files_;
};

using Names = std::vector<std::string>;

class FileSystemContract : public ::testing::TestWithParam<FilesBackend> {
  protected:
    // Each test gets a new backend, so nothing that one test leaves open or on the disk reaches
    // the next.
    void SetUp() override { under_ = GetParam().make(); }
    void TearDown() override { under_.reset(); }

    FileSystem& files() { return under_->Files(); }
    FilesUnderTest& folder() { return *under_; }

    // Everything left on an open channel, read through the interface in pieces of `piece`.
    std::string ReadToTheEnd(Channel channel, std::size_t piece = 4096) {
        std::string bytes;
        std::vector<std::uint8_t> buffer(piece);
        for (;;) {
            std::size_t got = 0;
            // A fatal ASSERT can't be used in a function that returns a value. As got is reset
            // each round, a failing read that leaves it alone also ends the loop.
            EXPECT_EQ(files().Read(channel, buffer.data(), buffer.size(), got), failure::kNone);
            if (got == 0) return bytes;
            bytes.append(buffer.begin(), buffer.begin() + static_cast<long>(got));
        }
    }
    bool IsClosed(Channel channel) {
        std::uint8_t byte = 0;
        std::size_t got = 0;
        // On a channel open for reading the first call succeeds and the chain stops there, so no
        // write is tried, though a byte may have been read.
        return files().Read(channel, &byte, 1, got) == failure::kBadFileName &&
               files().ReadAt(channel, 0, &byte, 1, got) == failure::kBadFileName &&
               files().Write(channel, &byte, 1) == failure::kBadFileName;
    }

  private:
    std::unique_ptr<FilesUnderTest> under_;
};

TEST_P(FileSystemContract, CreateNewNeverOpensATakenName) {
    folder().Make("R031231.DAT", "keep me");
    folder().MakeFolder("F00001.CSV");
    // Files and folders both take a name, and the refused channel must end up closed, not attached
    // to the old file.
    EXPECT_EQ(files().CreateNew(Channel::Download, "R031231.DAT"), failure::kFileExists);
    EXPECT_TRUE(IsClosed(Channel::Download));
    EXPECT_EQ(files().CreateNew(Channel::Csv, "F00001.CSV"), failure::kFileExists);
    EXPECT_TRUE(IsClosed(Channel::Csv));
    files().CloseAll();
    EXPECT_EQ(folder().Content("R031231.DAT"), "keep me");
    EXPECT_EQ(folder().Names(), (Names{"F00001.CSV", "R031231.DAT"}));
}

TEST_P(FileSystemContract, EveryByteValueReachesTheFileAtOnceAndReadsBackUnchanged) {
    // Text mode would write LF as CR LF and stop reading at 0x1A.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    ASSERT_EQ(files().CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
    // A download's bytes exist nowhere else: each write is on the disk before the next.
    ASSERT_EQ(files().Write(Channel::Download, all), failure::kNone);
    // Read before any Sync or Close, so gathering on this channel would show as missing bytes.
    EXPECT_EQ(folder().Content("R031231.DAT"), all);
    ASSERT_EQ(files().Write(Channel::Download, "\n\r\n\x1a" + all), failure::kNone);
    const std::string bytes = all + "\n\r\n\x1a" + all;
    EXPECT_EQ(folder().Content("R031231.DAT"), bytes);
    ASSERT_EQ(files().Close(Channel::Download), failure::kNone);

    ASSERT_EQ(files().OpenForReading(Channel::Data, "R031231.DAT"), failure::kNone);
    // Asking for 10 bytes more than the file has must give a short count, not a failure.
    EXPECT_EQ(ReadToTheEnd(Channel::Data, bytes.size() + 10), bytes);
    std::uint8_t byte = 0;
    // Starts at a wrong value so that the test sees Read set it to 0.
    std::size_t got = 99;
    EXPECT_EQ(files().Read(Channel::Data, &byte, 1, got), failure::kNone);  // still the end
    EXPECT_EQ(got, 0U);
}

TEST_P(FileSystemContract, ReadsOfAnySizeGiveEveryByteInOrder) {
    std::string bytes;
    // The pattern repeats every 251 bytes, which doesn't divide a power of two: a block of 65536
    // bytes lost or read twice would shift it by 25 and show.
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
    folder().Make("R1.DAT", bytes);
    ASSERT_EQ(files().OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    std::string got;
    const std::size_t sizes[] = {1, 7, 100000, 3, 70000};  // across the block read ahead
    // A read may give fewer bytes than asked, so the loop counts what came. If the reads before it
    // are full, the tenth asks for 70000 bytes where 29978 are left. The check that n is above 0
    // keeps a file that ends early from looping forever.
    for (std::size_t i = 0; got.size() < bytes.size(); ++i) {
        std::vector<std::uint8_t> buffer(sizes[i % std::size(sizes)]);
        std::size_t n = 0;
        ASSERT_EQ(files().Read(Channel::Data, buffer.data(), buffer.size(), n), failure::kNone);
        ASSERT_GT(n, 0U);
        got.append(buffer.begin(), buffer.begin() + static_cast<long>(n));
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(ReadToTheEnd(Channel::Data), "");
}

TEST_P(FileSystemContract, ReadAtGivesTheBytesAtItsOffsetAndLeavesReadWhereItWas) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 13 % 253));
    folder().Make("R1.DAT", bytes);
    ASSERT_EQ(files().OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    // Three bytes are read first so that the sequential position is neither 0 nor an offset used
    // below.
    std::uint8_t first[3] = {};
    std::size_t got = 0;
    ASSERT_EQ(files().Read(Channel::Data, first, sizeof first, got), failure::kNone);
    struct Case {
        std::size_t offset;
        std::size_t count;
        std::size_t expected;  // fewer only where the file ends
    };
    // At 199990 only 10 of the 100 bytes are left; at the end and beyond it 0 bytes come, with no
    // failure. The last offset, 2147483648, is one more than a signed 32-bit number holds.
    const Case cases[] = {
        {0, 10, 10},       {130801, 65536, 65536}, {7, 199993, 199993},
        {199990, 100, 10}, {200000, 5, 0},         {1U << 31U, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<std::uint8_t> buffer(c.count);
        got = 99;
        ASSERT_EQ(files().ReadAt(Channel::Data, c.offset, buffer.data(), c.count, got),
                  failure::kNone);
        ASSERT_EQ(got, c.expected);
        // substr throws for a start beyond the end, so the offset is capped at the size.
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(got)),
                  bytes.substr(std::min(c.offset, bytes.size()), c.expected));
    }
    // If a ReadAt had moved the position, the rest would not join up with the first three bytes.
    EXPECT_EQ(std::string(first, first + 3) + ReadToTheEnd(Channel::Data), bytes);
}

TEST_P(FileSystemContract, ThreadsReadingAtTheirOwnOffsetsOnOneChannelEachGetTheirOwnBytes) {
    constexpr std::size_t kPiece = 40000;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::string bytes;
    // The pieces start at different points of the 241-byte pattern, as 40000 leaves a rest of 235,
    // so no two of the eight hold the same bytes.
    for (std::size_t i = 0; i < kPiece * kThreads; ++i) {
        bytes.push_back(static_cast<char>(i * 31 % 241));
    }
    folder().Make("R1.DAT", bytes);
    ASSERT_EQ(files().OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    std::vector<std::string> read(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> buffer(kPiece);
            // Thread 3 reads piece 3 in round 0 and piece 1 in round 6; 20 rounds take each thread
            // over all eight pieces at least twice.
            for (int round = 0; round < kRounds; ++round) {
                // Each round another thread's piece, so that every offset is read by many.
                const std::size_t piece = static_cast<std::size_t>((t + round) % kThreads);
                std::size_t got = 0;
                if (files().ReadAt(Channel::Data, piece * kPiece, buffer.data(), kPiece, got) !=
                        failure::kNone ||
                    got != kPiece ||
                    std::string(buffer.begin(), buffer.end()) !=
                        bytes.substr(piece * kPiece, kPiece)) {
                    // Each thread writes only its own element, so no lock is needed, and the main
                    // thread looks at them after the joins.
                    read[static_cast<std::size_t>(t)] = "wrong bytes";
                    return;
                }
            }
            read[static_cast<std::size_t>(t)] = "right bytes";
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(read, std::vector<std::string>(kThreads, "right bytes"));
}

TEST_P(FileSystemContract, APatchAtAnEarlierWritePositionKeepsEverythingElse) {
    ASSERT_EQ(files().CreateNew(Channel::Csv, "F00012.CSV"), failure::kNone);
    // The word and its blank are 9 characters, so the placeholder starts at offset 9; with its 5
    // characters and CR LF the line ends at 16.
    ASSERT_EQ(files().Write(Channel::Csv, std::string("Duration ??.??\r\n")), failure::kNone);
    std::int64_t durationAt = -1;
    ASSERT_EQ(files().WritePosition(Channel::Csv, durationAt), failure::kNone);
    EXPECT_EQ(durationAt, 16);      // counts bytes still gathered in memory
    std::string body(100000, 'x');  // more than one gathered block
    ASSERT_EQ(files().Write(Channel::Csv, body), failure::kNone);
    // Going back has to work even when the bytes at offset 9 have already left the memory block.
    ASSERT_EQ(files().MoveWritePosition(Channel::Csv, 9), failure::kNone);
    ASSERT_EQ(files().Write(Channel::Csv, std::string("01.30")), failure::kNone);
    std::int64_t after = -1;
    ASSERT_EQ(files().WritePosition(Channel::Csv, after), failure::kNone);
    EXPECT_EQ(after, 14);
    // Closing at position 14 must not cut the file there: the line end and the body behind the
    // patch stay.
    ASSERT_EQ(files().Close(Channel::Csv), failure::kNone);
    EXPECT_EQ(folder().Content("F00012.CSV"), "Duration 01.30\r\n" + body);
}

TEST_P(FileSystemContract, EveryCsvChannelWrittenFromItsOwnThreadAtOnceKeepsItsOwnBytes) {
    const std::vector<unsigned> failures = WriteOnEveryCsvChannelAtOnce(files());
    for (int k = 0; k < kCsvChannelCount; ++k) {
        EXPECT_EQ(failures[static_cast<std::size_t>(k)], 0U) << "channel " << k;
        EXPECT_EQ(folder().Content(CsvChannelFileName(k)), CsvChannelContent(k)) << "channel " << k;
    }
}

TEST_P(FileSystemContract, SyncPutsGatheredCsvLinesOnTheDisk) {
    ASSERT_EQ(files().CreateNew(Channel::Csv, "F00001.CSV"), failure::kNone);
    ASSERT_EQ(files().Write(Channel::Csv, std::string("line\r\n")), failure::kNone);
    // Pins down that a backend said to gather really does; the in-memory one already holds the
    // line here.
    if (GetParam().gathersCsvLines) {
        EXPECT_EQ(folder().Content("F00001.CSV"), "");
    }
    ASSERT_EQ(files().Sync(Channel::Csv), failure::kNone);
    EXPECT_EQ(folder().Content("F00001.CSV"), "line\r\n");
    // Sync must leave the channel open and its position at the end, so that this line follows the
    // first.
    ASSERT_EQ(files().Write(Channel::Csv, std::string("more\r\n")), failure::kNone);
    ASSERT_EQ(files().Close(Channel::Csv), failure::kNone);
    EXPECT_EQ(folder().Content("F00001.CSV"), "line\r\nmore\r\n");
}

TEST_P(FileSystemContract, ReopeningAChannelOrClosingAllDropsNothingWritten) {
    ASSERT_EQ(files().CreateNew(Channel::Csv, "F00001.CSV"), failure::kNone);
    ASSERT_EQ(files().Write(Channel::Csv, std::string("first\r\n")), failure::kNone);
    // The channel is taken for another file without a Close: the first one is closed whole.
    ASSERT_EQ(files().CreateNew(Channel::Csv, "F00002.CSV"), failure::kNone);
    ASSERT_EQ(files().Write(Channel::Csv, std::string("second\r\n")), failure::kNone);
    ASSERT_EQ(files().CreateNew(CsvChannel(5), "F00003.CSV"), failure::kNone);
    ASSERT_EQ(files().Write(CsvChannel(5), std::string("third\r\n")), failure::kNone);
    ASSERT_EQ(files().CreateNew(Channel::Download, "R031231.DAT"), failure::kNone);
    ASSERT_EQ(files().Write(Channel::Download, std::string("data")), failure::kNone);
    // The contents checked below show whether closing wrote out what was gathered.
    files().CloseAll();
    EXPECT_EQ(folder().Content("F00001.CSV"), "first\r\n");
    EXPECT_EQ(folder().Content("F00002.CSV"), "second\r\n");
    EXPECT_EQ(folder().Content("F00003.CSV"), "third\r\n");
    EXPECT_EQ(folder().Content("R031231.DAT"), "data");
    for (Channel channel : {Channel::Csv, CsvChannel(5), Channel::Download}) {
        EXPECT_TRUE(IsClosed(channel)) << static_cast<int>(channel);
    }
}

TEST_P(FileSystemContract, AClosedChannelRefusesEveryOperationButClose) {
    ASSERT_EQ(files().CreateNew(Channel::Csv, "F00001.CSV"), failure::kNone);
    ASSERT_EQ(files().Close(Channel::Csv), failure::kNone);
    // Csv was opened and closed, the other two were never opened; both states must behave alike.
    for (Channel channel : {Channel::Csv, Channel::Data, Channel::Config}) {
        SCOPED_TRACE(static_cast<int>(channel));
        std::int64_t position = 0;
        EXPECT_TRUE(IsClosed(channel));
        EXPECT_EQ(files().WritePosition(channel, position), failure::kBadFileName);
        EXPECT_EQ(files().MoveWritePosition(channel, 0), failure::kBadFileName);
        EXPECT_EQ(files().Sync(channel), failure::kBadFileName);
        // Closing a closed channel is no failure, so cleanup can close one without knowing its
        // state.
        EXPECT_EQ(files().Close(channel), failure::kNone);
    }
}

TEST_P(FileSystemContract, AFailedOpenLeavesTheChannelClosed) {
    folder().Make("R1.DAT", "data");
    folder().MakeFolder("FOLDER.DAT");
    const std::pair<const char*, Failure> cases[] = {
        {"MISSING.DAT", failure::kFileNotFound},
        {"FOLDER.DAT", failure::kBadFileName},
    };
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        // Opened with success first: if the failed open kept the old file, IsClosed would be able
        // to read from R1.DAT.
        ASSERT_EQ(files().OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
        EXPECT_EQ(files().OpenForReading(Channel::Data, name), code);
        EXPECT_TRUE(IsClosed(Channel::Data));
    }
}

TEST_P(FileSystemContract, AFileOpenedForReadingIsNeverWritten) {
    folder().Make("R1.DAT", "data");
    ASSERT_EQ(files().OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    // The contract fixes only that the write fails; the code is left to the backend.
    EXPECT_NE(files().Write(Channel::Data, std::string("lost")), failure::kNone);
    files().CloseAll();
    EXPECT_EQ(folder().Content("R1.DAT"), "data");
}

TEST_P(FileSystemContract, ProbeNameSeesFilesAndFoldersAndHoldsNothing) {
    folder().Make("R1.DAT", "x");
    folder().MakeFolder("F00001.CSV");
    ASSERT_EQ(files().CreateNew(Channel::Csv, "F00002.CSV"), failure::kNone);  // open, empty
    for (const char* name : {"R1.DAT", "F00001.CSV", "F00002.CSV"}) {
        EXPECT_EQ(files().ProbeName(name), failure::kNone) << name;
    }
    EXPECT_EQ(files().ProbeName("R2.DAT"), failure::kFileNotFound);
    // Probing leaves the file free: it can be deleted at once.
    EXPECT_EQ(files().Delete("R1.DAT"), failure::kNone);
    EXPECT_EQ(files().ProbeName("R1.DAT"), failure::kFileNotFound);
}

TEST_P(FileSystemContract, DeleteRemovesAFileAndNothingElse) {
    folder().Make("R1.DAT", "x");
    folder().MakeFolder("FOLDER.DAT");
    EXPECT_EQ(files().Delete("R1.DAT"), failure::kNone);
    EXPECT_EQ(files().Delete("R1.DAT"), failure::kFileNotFound);
    // A folder is a name that exists: refused, never reported missing.
    const Failure folderCode = files().Delete("FOLDER.DAT");
    EXPECT_NE(folderCode, failure::kNone);
    EXPECT_NE(folderCode, failure::kFileNotFound);
    EXPECT_EQ(folder().Names(), Names{"FOLDER.DAT"});
}

TEST_P(FileSystemContract, ReplaceWholeSwapsTheContentAndLeavesNoTemporaryBehind) {
    folder().Make("TARVEX.CFG", "COM1: 19200");
    // A file under the name a fixed temporary would have is neither used nor harmed.
    folder().Make("TARVEX.CFG.new", "someone else's");
    ASSERT_EQ(files().ReplaceWhole("TARVEX.CFG", "COM2: 9600"), failure::kNone);
    EXPECT_EQ(folder().Content("TARVEX.CFG"), "COM2: 9600");
    // With no file of that name yet, ReplaceWhole makes one.
    ASSERT_EQ(files().ReplaceWhole("NEW.CFG", "COM3: 9600"), failure::kNone);
    EXPECT_EQ(folder().Content("NEW.CFG"), "COM3: 9600");
    EXPECT_EQ(folder().Content("TARVEX.CFG.new"), "someone else's");
    // The exact list shows that neither call left a temporary.
    EXPECT_EQ(folder().Names(), (Names{"NEW.CFG", "TARVEX.CFG", "TARVEX.CFG.new"}));
}

TEST_P(FileSystemContract, ReplaceWholeOverAFolderFailsAndLeavesIt) {
    folder().MakeFolder("TARVEX.CFG");
    EXPECT_NE(files().ReplaceWhole("TARVEX.CFG", "COM2: 9600"), failure::kNone);
    EXPECT_EQ(folder().Names(), (Names{"TARVEX.CFG"}));
    EXPECT_EQ(files().OpenForReading(Channel::Config, "TARVEX.CFG"), failure::kBadFileName);
}

TEST_P(FileSystemContract, DataFileSearchMatchesAnyCaseAndLeavesOutFoldersAndHiddenFiles) {
    // The near misses are a name without a dot, a longer extension, .DAT in the middle and a
    // leading dot.
    for (const char* name : {"R990512.DAT", "r990513.dat", "Mixed.Dat", "notes.txt", "DAT",
                             "flight.data", "R.DAT.bak", ".HIDDEN.DAT"}) {
        folder().Make(name, "x");
    }
    folder().MakeFolder("FOLDER.DAT");
    // Starting with an entry shows that the call replaces the list and doesn't append to it.
    Names names{"left from before"};
    ASSERT_EQ(files().ListDataFiles(names), failure::kNone);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"Mixed.Dat", "R990512.DAT", "r990513.dat"}));
}

// Every name a probe finds taken is listed, whatever it is, and nothing else.
TEST_P(FileSystemContract, TheListOfNamesHoldsEveryNameOfAnyKind) {
    for (const char* name : {"F00001.CSV", "notes.txt", ".hidden", "R1.DAT"})
        folder().Make(name, "x");
    folder().MakeFolder("F00002.CSV");
    folder().MakeFolder("FLIGHTS");
    // Lies one level down: the list has to show FLIGHTS but not what is in it.
    folder().Make("FLIGHTS/F00003.CSV", "x");
    Names names{"left from before"};
    ASSERT_EQ(files().ListNames(names), failure::kNone);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (Names{".hidden", "F00001.CSV", "F00002.CSV", "FLIGHTS", "R1.DAT", "notes.txt"}));
    for (const std::string& name : names)
        EXPECT_EQ(files().ProbeName(name), failure::kNone) << name;
}

TEST_P(FileSystemContract, AnEmptyFolderHasNoDataFiles) {
    Names names{"left from before"};
    ASSERT_EQ(files().ListDataFiles(names), failure::kNone);
    EXPECT_EQ(names, Names{});
}

TEST_P(FileSystemContract, ANameNoFileCanHaveIsNeverTakenNorMade) {
    // Each system gives its own code: a missing folder is a missing file on Linux and a
    // missing path on Windows, and Wine calls a name too long missing as well.
    for (const std::string& name :
         {std::string(), std::string(256, 'F'), std::string("NO_SUCH_FOLDER/F00001.CSV")}) {
        // The name of 256 characters is one over the 255 that common file systems allow.
        SCOPED_TRACE(name);
        EXPECT_NE(files().ProbeName(name), failure::kNone);
        EXPECT_NE(files().CreateNew(Channel::Csv, name), failure::kNone);
        EXPECT_NE(files().OpenForReading(Channel::Data, name), failure::kNone);
        EXPECT_NE(files().ReplaceWhole(name, "x"), failure::kNone);
    }
    // Also shows that the failed ReplaceWhole calls left no temporary.
    EXPECT_EQ(folder().Names(), Names{});
}

TEST_P(FileSystemContract, AFileInAFolderIsMadeThere) {
    folder().MakeFolder("FLIGHTS");
    ASSERT_EQ(files().CreateNew(Channel::Csv, "FLIGHTS/F00001.CSV"), failure::kNone);
    ASSERT_EQ(files().Write(Channel::Csv, std::string("line\r\n")), failure::kNone);
    ASSERT_EQ(files().Close(Channel::Csv), failure::kNone);
    EXPECT_EQ(files().ProbeName("FLIGHTS/F00001.CSV"), failure::kNone);
    EXPECT_EQ(folder().Content("FLIGHTS/F00001.CSV"), "line\r\n");
    Names names;
    ASSERT_EQ(files().ListDataFiles(names), failure::kNone);
    EXPECT_EQ(names, Names{});
}

TEST_P(FileSystemContract, AnOpenFileIsReadAsItWasWhenItsNameIsDeletedOrReplaced) {
    folder().Make("R1.DAT", "flights");
    folder().Make("TARVEX.CFG", "COM1: 19200");
    ASSERT_EQ(files().OpenForReading(Channel::Data, "R1.DAT"), failure::kNone);
    ASSERT_EQ(files().OpenForReading(Channel::Config, "TARVEX.CFG"), failure::kNone);
    std::uint8_t first = 0;
    std::size_t got = 0;
    ASSERT_EQ(files().Read(Channel::Data, &first, 1, got), failure::kNone);
    // Deleting must succeed although the file is open and partly read, and the channel still gives
    // the rest of its seven bytes.
    EXPECT_EQ(files().Delete("R1.DAT"), failure::kNone);
    EXPECT_EQ(std::string(1, static_cast<char>(first)) + ReadToTheEnd(Channel::Data), "flights");
    // Replacing a file held open may be refused (Wine refuses it), but is never seen half done.
    const Failure replaced = files().ReplaceWhole("TARVEX.CFG", "COM2: 9600");
    EXPECT_EQ(ReadToTheEnd(Channel::Config), "COM1: 19200");
    EXPECT_EQ(folder().Content("TARVEX.CFG"),
              replaced == failure::kNone ? "COM2: 9600" : "COM1: 19200");
}

// Runs each test above once for each backend. The backend's name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, FileSystemContract, ::testing::ValuesIn(FilesBackends()),
                         [](const ::testing::TestParamInfo<FilesBackend>& backend) {
                             return backend.param.name;
                         });

}  // namespace

// Outside the unnamed namespace, so that a system's FilesBackends can call it while MemoryFiles
// stays hidden here. The false tells the Sync test that lines are stored at once.
FilesBackend MemoryBackend() {
    return {"Memory", [] { return std::make_unique<MemoryFiles>(); }, false};
}

FilesBackend DiskBackend(std::string name, std::function<std::unique_ptr<FileSystem>()> make) {
    // The outer function keeps make, since the backend is built anew for each test; DiskFiles
    // calls it only in its constructor and keeps no reference to it.
    return {std::move(name), [make = std::move(make)] { return std::make_unique<DiskFiles>(make); },
            true};
}

}  // namespace tarvex::testing
