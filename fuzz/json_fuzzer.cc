// Arbitrary bytes as a decoded frame, through the JSON renderer: every line
// must parse as JSON and show exactly the errors that the text renderer
// prints for the same frame.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/capturing_device.h"
#include "fuzz/keeping_device.h"
#include "testing/json_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wirepeek::Bytes frame(data, size);
  wirepeek::fuzz::KeepingDevice json;
  wirepeek::fuzz::CapturingDevice text;
  std::vector<wirepeek::testing::ReportedError> errors;
  try {
    wirepeek::testing::RenderJson(frame, json);
    errors = wirepeek::testing::TextErrors(frame, text);
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    return 0;  // too long to compare whole
  }
  const wirepeek::testing::ParsedLines parsed = wirepeek::testing::ParseJsonLines(json.Text());
  std::string failure = parsed.failure;
  if (failure.empty()) failure = wirepeek::testing::CompareErrors(errors, parsed.errors);
  if (failure.empty()) return 0;
  std::fprintf(stderr, "%s\n", failure.c_str());
  std::abort();
}
