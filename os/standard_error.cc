/*
 * Adds the LF to its own copy, so one write carries both.
 */
#include "os/standard_error.h"

#include <unistd.h>

namespace wirepeek {

void WriteErrorLine(std::string line) {
  line += '\n';
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace wirepeek
