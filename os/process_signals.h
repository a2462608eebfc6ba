#pragma once

#include <csignal>

namespace wirepeek {

// A reader of the pipe that has gone must not kill the run, nor a file
// grown to its size limit: the writer reports both as it writes. Called
// once, first thing in the process.
inline void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace wirepeek
