// Arbitrary bytes as a HAR export, through the reader and the JSON
// renderer: every line printed must parse as JSON and begin with the
// message's origin, and the reader must call the bytes JSON, or not, as
// another parser does.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cli/run_har.h"
#include "fuzz/discarding_console.h"
#include "fuzz/keeping_device.h"
#include "render/json_renderer.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::abort();
}

// What simdjson makes of the bytes as one JSON document: true when valid.
// Numbers it cannot hold, and nesting deeper than it takes, say nothing
// either way.
std::optional<bool> ValidForSimdjson(std::string_view bytes) {
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(bytes);
  simdjson::dom::element root;
  const simdjson::error_code error = parser.parse(padded).get(root);
  if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE ||
      error == simdjson::DEPTH_ERROR) {
    return std::nullopt;
  }
  return error == simdjson::SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wirepeek;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text(bytes);
  fuzz::KeepingDevice device;
  auto storage = std::make_unique<OutputBuffer::Storage>();
  std::optional<HarFault> fault;
  try {
    OutputBuffer buffer(device, *storage);
    JsonSink sink(buffer);
    JsonRenderer<JsonSink> renderer(sink);
    RunPacket<JsonRenderer<JsonSink>> packets(renderer, TextEncoding::Base64);
    fault = RunHar<JsonRenderer<JsonSink>>(renderer, packets).Print(text);
    buffer.Flush();
  } catch (const fuzz::OutputBudgetSpent&) {
    return 0;  // too long to check whole
  }
  simdjson::dom::parser parser;
  std::string_view output = device.Text();
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    if (end == std::string_view::npos) Fail("output without a final line end");
    const std::string_view line = output.substr(0, end);
    output.remove_prefix(end + 1);
    simdjson::dom::element object;
    if (parser.parse(simdjson::padded_string(line)).get(object) != simdjson::SUCCESS) {
      Fail("not JSON: " + std::string(line));
    }
    if (!line.starts_with("{\"time\":")) Fail("no origin first: " + std::string(line));
  }
  // The byte order mark is the reader's own allowance.
  const bool bom = bytes.starts_with("\xEF\xBB\xBF");
  const bool notJson = fault && fault->what.starts_with("not JSON: ");
  // A fault in the HAR's frame ends the parse where it stands, so only a
  // parse that went to the end says the whole file is JSON.
  const bool wholeJson = !fault || fault->what.starts_with("not a HAR: no member");
  // rapidjson alone refuses an exponent beyond a double's.
  const bool tooBig = notJson && fault->what.find("Number too big") != std::string::npos;
  if (const std::optional<bool> valid = ValidForSimdjson(bom ? bytes.substr(3) : bytes); valid && !tooBig) {
    if (*valid && notJson) Fail("refused valid JSON: " + fault->what);
    if (!*valid && wholeJson) Fail("took invalid JSON");
  }
  return 0;
}
