/*
 * Ignores both signals, so that such writes fail with EPIPE or EFBIG instead.
 */
#include "os/process_signals.h"

#include <csignal>

namespace wirepeek {

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace wirepeek
