#pragma once

#include <string_view>
#include <vector>

namespace wirepeek {

// The fields of a log line as awk splits them: runs of spaces and TABs
// separate them, and none lead or trail. A CR that ends the line (of a
// CR LF line end) is no part of the last field.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace wirepeek
