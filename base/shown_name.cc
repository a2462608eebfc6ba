/*
 * Makes names fit for messages: Printable replaces what could drive a terminal, and QuotedName
 * adds shell quoting on top.
 */
#include "base/shown_name.h"

#include "base/utf8.h"

namespace wirepeek {

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const Utf8::Step step = Utf8::Next(text);
    const char32_t c = step.codePoint;
    const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
    if (!step.wellFormed) {
      shown.append(step.length, '?');
    } else if (control) {
      shown += '?';
    } else {
      shown += text.substr(0, step.length);
    }
    text.remove_prefix(step.length);
  }
  return shown;
}

std::string QuotedName(std::string_view name) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%+,-./:=@_";
  // An empty name goes on to be quoted, as '', so that it stays visible.
  if (!name.empty() && name.find_first_not_of(kPlain) == std::string_view::npos) return std::string(name);
  std::string quoted = "'";
  for (const char c : Printable(name)) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace wirepeek
