// Sleeping until something may have happened: a key, serial bytes, a signal, or a timeout.
#pragma once

namespace tarvex {

class Waiter {
  public:
    virtual ~Waiter() = default;
    // Returns after at most timeoutMs, earlier when input may be waiting.
    virtual void WaitForInput(int timeoutMs) = 0;
    // As WaitForInput, but serial bytes do not end the wait: they gather meanwhile, to be
    // taken in one read instead of many.
    virtual void WaitForKeys(int timeoutMs) { WaitForInput(timeoutMs); }
    // Sleeps for ms whatever arrives; a key pressed meanwhile stays waiting to be read.
    virtual void Sleep(int ms) = 0;
};

}  // namespace tarvex
