// Failures and locations as their numbers in test messages.
#pragma once

#include <ostream>

#include "common/error_handler.h"
#include "platform/failure_codes.h"

namespace tarvex {

inline std::ostream& operator<<(std::ostream& out, Failure failure) {
    return out << FailureNumber(failure);
}
inline std::ostream& operator<<(std::ostream& out, Location location) {
    return out << static_cast<int>(location);
}

}  // namespace tarvex
