#include "doubles/files_memory.h"

#include <gtest/gtest.h>

#include "platform/failure_codes.h"

namespace tarvex {
namespace {

// The logic tests fill the disk through writeBudget: it must fail as a disk does, keeping what
// fitted, and give the room back when a file is deleted.
TEST(MemoryFiles, AFullDiskKeepsWhatFittedAndADeleteGivesItsRoomBack) {
    MemoryFileSystem files;
    files.writeBudget = 5;
    ASSERT_EQ(files.CreateNew(Channel::Csv, "F00001.CSV"), failure::kNone);
    EXPECT_EQ(files.Write(Channel::Csv, std::string("ABC")), failure::kNone);
    EXPECT_EQ(files.Write(Channel::Csv, std::string("DEFG")), failure::kDiskFull);
    EXPECT_EQ(files.Write(Channel::Csv, std::string("H")), failure::kDiskFull);
    EXPECT_EQ(files.files["F00001.CSV"], "ABCDE");
    ASSERT_EQ(files.Close(Channel::Csv), failure::kNone);

    ASSERT_EQ(files.Delete("F00001.CSV"), failure::kNone);
    ASSERT_EQ(files.CreateNew(Channel::Csv, "F00002.CSV"), failure::kNone);
    EXPECT_EQ(files.Write(Channel::Csv, std::string("12345")), failure::kNone);
    EXPECT_EQ(files.Write(Channel::Csv, std::string("6")), failure::kDiskFull);
    EXPECT_EQ(files.files["F00002.CSV"], "12345");
}

}  // namespace
}  // namespace tarvex
