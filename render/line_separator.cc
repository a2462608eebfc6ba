/*
 * Builds the marker lines that set one packet's output apart from the next, and the text for an
 * absent field; LineSeparator goes through WriteLineSeparator, so both give the same form.
 */
#include "render/line_separator.h"

namespace wirepeek {

std::string LineSeparator(LineNumber lineNumber) {
  std::string line;
  WriteLineSeparator(lineNumber, line);
  return line;
}

void WriteLineSeparator(LineNumber lineNumber, std::string& line) {
  line = "==> line ";
  line += std::to_string(lineNumber);
  line += " <==";
}

std::string FieldsSeparator(std::span<const std::string_view> fields) {
  std::string line = "==>";
  for (const std::string_view field : fields) {
    line += ' ';
    line += field;
  }
  line += " <==";
  return line;
}

std::string MissingFieldMessage(std::size_t field) { return "Line has no field " + std::to_string(field); }

}  // namespace wirepeek
