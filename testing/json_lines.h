#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "sink/output_device.h"

// The JSON Lines output of a frame, and what a real JSON parser reads back
// from it, for the tests and the fuzz target. No test framework here.
namespace wirepeek::testing {

// An error as the walk hands it to a renderer.
struct ReportedError {
  std::string message;
  std::int64_t offset;

  bool operator==(const ReportedError&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ReportedError& error);

// A frame through the message loop into the JSON renderer, in memory or
// onto `device`.
std::string RenderJson(Bytes frame, std::optional<std::size_t> line = std::nullopt);
void RenderJson(Bytes frame, OutputDevice& device);
// The errors that the text renderer prints for a frame, in order; its text
// goes to `device`, or nowhere.
std::vector<ReportedError> TextErrors(Bytes frame);
std::vector<ReportedError> TextErrors(Bytes frame, OutputDevice& device);

// One error as a JSON line shows it, with the decoded "invalid_utf8"
// entries of its object.
struct JsonError {
  std::string message;
  std::int64_t offset;
  std::vector<std::string> invalidUtf8;
};

// Output read back with simdjson, line by line.
struct ParsedLines {
  std::vector<std::string> kinds;  // each object's "kind"
  std::vector<JsonError> errors;   // every error, in order
  std::string failure;             // why the output is not valid JSON Lines of the schema; empty if it is
};
ParsedLines ParseJsonLines(std::string_view output);

// Empty when the JSON errors are the text errors, in order: the same offset
// and the same message, which is kept whole in the object's "invalid_utf8"
// list when it was not valid UTF-8. Else what differs.
std::string CompareErrors(const std::vector<ReportedError>& text, const std::vector<JsonError>& json);

// A byte string as a test names it.
inline Bytes AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace wirepeek::testing
