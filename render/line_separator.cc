#include "render/line_separator.h"

namespace wirepeek {

std::string LineSeparator(LineNumber lineNumber) {
  std::string line = "==> line ";
  line += std::to_string(lineNumber);
  line += " <==";
  return line;
}

}  // namespace wirepeek
