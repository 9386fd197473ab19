// What a step of a flight does with a failure: it depends on when the flight is decoded.
#pragma once

#include "common/error_handler.h"

namespace tarvex {

// In its turn a flight reports every failure to the failure handler, which decides what follows.
// Decoded ahead of its turn, on a worker beside the flight whose turn it is, a flight may report
// and show nothing: a step stops at the first thing its turn would report, and the turn does the
// flight again, which reports it in order.
class FailurePolicy {
  public:
    static FailurePolicy InTurn(FailureHandler& failures) { return FailurePolicy(&failures); }
    static FailurePolicy Ahead() { return FailurePolicy(nullptr); }

    // In turn; the handler is there only then.
    bool Reports() const { return failures_ != nullptr; }
    FailureHandler& Handler() const { return *failures_; }

  private:
    explicit FailurePolicy(FailureHandler* failures) : failures_(failures) {}

    FailureHandler* failures_;
};

}  // namespace tarvex
