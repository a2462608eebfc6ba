/*
 * Cuts a line into views of its own bytes, so the fields hold only as long as the line's storage
 * does.
 */
#include "input/line_fields.h"

namespace wirepeek {

void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.ends_with('\r')) line.remove_suffix(1);
  constexpr std::string_view kBlanks = " \t";
  for (std::size_t begin = line.find_first_not_of(kBlanks); begin != std::string_view::npos;) {
    const std::size_t end = line.find_first_of(kBlanks, begin);
    fields.push_back(
        line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    // Either npos, after a last field or after trailing blanks, ends the loop.
    begin = end == std::string_view::npos ? end : line.find_first_not_of(kBlanks, end);
  }
}

}  // namespace wirepeek
