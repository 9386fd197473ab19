// Sleeping until something may have happened: a key, serial bytes, a signal, or a timeout.
#pragma once

namespace tarvex {

class Waiter {
  public:
    virtual ~Waiter() = default;
    // Returns after at most timeoutMs, earlier when input may be waiting.
    virtual void WaitForInput(int timeoutMs) = 0;
    // Sleeps for ms whatever arrives; a key pressed meanwhile stays waiting to be read.
    virtual void Sleep(int ms) = 0;
};

}  // namespace tarvex
