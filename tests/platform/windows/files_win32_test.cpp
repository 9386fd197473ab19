#include "platform/windows/files_win32.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {
TEST(Placeholder, Builds) {
    Win32FileSystem files;
    EXPECT_EQ(files.Close(Channel::Csv), 0);
}
}  // namespace
}  // namespace tarvex
