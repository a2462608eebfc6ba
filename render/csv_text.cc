/*
 * Appends CSV fields and UTF-8 text to a caller's string, keeping what it already holds.
 */
#include "render/csv_text.h"

#include "base/utf8.h"

namespace wirepeek::CsvText {

void AppendField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    // The field a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendUtf8(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    // The loop ends only if each step, ill-formed ones too, has a nonzero length.
    const Utf8::Step step = Utf8::Next(bytes);
    out += step.wellFormed ? bytes.substr(0, step.length) : std::string_view("\xef\xbf\xbd");
    bytes.remove_prefix(step.length);
  }
}

}  // namespace wirepeek::CsvText
