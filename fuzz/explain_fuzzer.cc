// Arbitrary bytes as a decoded frame, through the annotated dump, as text
// and as JSON: every JSON line must parse, every token lie inside the frame,
// and the errors be exactly those that the text output prints.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_packet.h"
#include "fuzz/capturing_device.h"
#include "fuzz/keeping_device.h"
#include "render/dump_json.h"
#include "render/dump_text.h"
#include "render/token_dump.h"
#include "render/token_extents.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "testing/json_lines.h"

namespace {

template <template <typename> typename Writer, typename Sink>
void Dump(wirepeek::Bytes frame, wirepeek::OutputDevice& device) {
  static wirepeek::OutputBuffer::Storage storage;
  wirepeek::OutputBuffer buffer(device, storage);
  Sink sink(buffer);
  Writer<Sink> writer(sink);
  wirepeek::TokenDump<Writer<Sink>> dump(writer);
  // A frame beyond the reader's offsets prints nothing, as it should.
  static_cast<void>(
      wirepeek::RunPacket<wirepeek::TokenDump<Writer<Sink>>>(dump, wirepeek::TextEncoding::Base64)
          .PrintFrame(frame));
  buffer.Flush();
}

[[noreturn]] void Fail(const std::string& why, std::string_view line) {
  std::fprintf(stderr, "%s: %.*s\n", why.c_str(), static_cast<int>(std::min<std::size_t>(line.size(), 300)),
               line.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wirepeek::Bytes frame(data, size);
  wirepeek::fuzz::CapturingDevice text;
  wirepeek::fuzz::CapturingDevice plain;
  wirepeek::fuzz::KeepingDevice json;
  std::vector<wirepeek::testing::ReportedError> errors;
  try {
    Dump<wirepeek::DumpText, wirepeek::PlainSink>(frame, text);
    Dump<wirepeek::DumpJson, wirepeek::JsonSink>(frame, json);
    // Within the same budget: a frame can make the walk report one error
    // per element of a vast array.
    errors = wirepeek::testing::TextErrors(frame, plain);
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    return 0;
  }
  // Each opening's extent, whether the dump held its message or measured
  // the frame ahead, is what the walk ahead alone finds.
  wirepeek::TokenExtents extents;
  extents.Measure(frame);
  std::size_t nextOpening = 0;
  static simdjson::dom::parser parser;
  std::string_view output = json.Text();
  std::size_t nextError = 0;
  while (!output.empty()) {
    const std::string_view line = output.substr(0, output.find('\n'));
    if (line.size() == output.size()) Fail("no LF after the last line", line);
    output.remove_prefix(line.size() + 1);
    simdjson::dom::object object;
    if (parser.parse(simdjson::padded_string(line)).get(object) != simdjson::SUCCESS) Fail("not JSON", line);
    std::string_view kind;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    if (object["kind"].get(kind) != simdjson::SUCCESS || object["offset"].get(offset) != simdjson::SUCCESS)
      Fail("no kind or offset", line);
    if (kind == "error") {
      std::string_view message;
      if (object["message"].get(message) != simdjson::SUCCESS) Fail("an error without a message", line);
      if (nextError == errors.size() || errors[nextError].offset != offset)
        Fail("an error the text lacks", line);
      ++nextError;
      continue;
    }
    if (object["length"].get(length) != simdjson::SUCCESS) Fail("no length", line);
    if (offset < 0 || length < 1 || static_cast<std::size_t>(offset + length) > size)
      Fail("a token outside the frame", line);
    simdjson::dom::element extent;
    if (object["extent"].get(extent) != simdjson::SUCCESS) continue;
    const std::int32_t end = extents.EndOf(nextOpening++);
    std::int64_t shown = 0;
    const bool number = extent.get_int64().get(shown) == simdjson::SUCCESS;
    if (end < 0 ? !extent.is_null() : !number || shown != end - offset)
      Fail("an extent that the walk ahead does not find", line);
  }
  if (nextError != errors.size()) Fail("a text error the dump lacks", errors[nextError].message);
  return 0;
}
