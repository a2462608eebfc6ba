#pragma once

#include <csignal>

namespace wirepeek {

// A place between two pieces of output, where a signal that its handler
// only recorded is acted on: there no escape sequence or character is half
// in the buffer. Passing one is a load and a branch, so the walk passes one
// per message and per container element.
struct SignalCheckpoint {
  // Set by a signal handler; `action` belongs to whoever installed it.
  static inline volatile std::sig_atomic_t pending = 0;
  static inline void (*action)() = nullptr;

  static void Pass() {
    if (pending != 0) [[unlikely]]
      Act();
  }

 private:
  [[gnu::cold, gnu::noinline]] static void Act() {
    pending = 0;
    if (action != nullptr) action();
  }
};

}  // namespace wirepeek
