// The services the logic runs on, bundled: real ones in the program, doubles in tests.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/waiter.h"

namespace tarvex {

struct Platform {
    Console& console;
    FileSystem& files;
    Clock& clock;
    SerialPort& serial;
    Waiter& waiter;
};

}  // namespace tarvex
