// Any bytes as the JSON Lines that --encode reads: whatever it accepts must
// decode back to the same JSON, the flat scan of a line must read what the
// JSON reader reads, and the encoder's quick reads of a line must give what
// the reader's tokens give. Its packet's --json, read by the encoder
// again, gives a packet whose --json is that JSON (before its first error).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testing/encode_json.h"
#include "testing/json_lines.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wirepeek::testing;
  const std::string_view lines(reinterpret_cast<const char*>(data), size);
  const std::string_view firstLine = lines.substr(0, lines.find('\n'));
  if (const std::string differs = CompareRoutes(firstLine); !differs.empty())
    Fail("the flat scan and the reader differ:", differs);
  // The first byte also chooses -l, so that grouping is fuzzed too.
  const bool grouped = size > 0 && (data[0] & 1) != 0;
  if (const std::string differs = CompareMessageRoutes(firstLine, grouped); !differs.empty())
    Fail("the quick reads and the reader differ:", differs);
  const EncodedLines first = EncodeJsonLines(lines, wirepeek::PacketForm::Raw, grouped);
  if (first.error) return 0;
  const std::string json = JsonBeforeFirstError(RenderJson(AsBytes(first.output)));
  const EncodedLines second = EncodeJsonLines(json);
  if (second.error) Fail("the encoder refuses the JSON of its own packet:", *second.error + "\n" + json);
  const std::string again = JsonBeforeFirstError(RenderJson(AsBytes(second.output)));
  if (again != json) Fail("the JSON differs after the round trip:", json + "---\n" + again);
  return 0;
}
