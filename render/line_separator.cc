#include "render/line_separator.h"

namespace wirepeek {

std::string LineSeparator(std::uint64_t lineNumber) {
  std::string line = "==> line ";
  line += std::to_string(lineNumber);
  line += " <==";
  return line;
}

}  // namespace wirepeek
