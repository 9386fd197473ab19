/*
 * Checks that numbers 1 and 4 give /dev/ttyS0 and /dev/ttyS3, while 0 and 5 give nothing.
 */
#include <gtest/gtest.h>

#include "platform/system.h"

namespace tarvex {
namespace {

TEST(DefaultSerialDevice, ComPortsAreTheFirstFourSerialDevices) {
    EXPECT_EQ(DefaultSerialDevice(1), "/dev/ttyS0");
    EXPECT_EQ(DefaultSerialDevice(4), "/dev/ttyS3");
    EXPECT_EQ(DefaultSerialDevice(0), "");
    EXPECT_EQ(DefaultSerialDevice(5), "");
}

}  // namespace
}  // namespace tarvex
