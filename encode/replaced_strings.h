#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wirepeek {

// The bytes of the strings that --json showed with U+FFFD in place of
// ill-formed UTF-8: its "invalid_utf8" list, in the order the strings come.
// A string with a U+FFFD whose bytes, shown the same way, give that string is
// the next entry's bytes; any other string is its own text.
class ReplacedStrings {
 public:
  // False when an entry is not Base64 text.
  bool Reset(std::vector<std::string> base64Entries);
  void Clear() {
    entries_.clear();
    next_ = 0;
  }

  // The bytes that the string `shown` stands for.
  std::string_view Original(std::string_view shown);

 private:
  std::vector<std::string> entries_;  // decoded
  std::size_t next_ = 0;
};

// `bytes` as --json shows them: each maximal ill-formed UTF-8 subpart as U+FFFD.
std::string ShownAsUtf8(std::string_view bytes);

}  // namespace wirepeek
