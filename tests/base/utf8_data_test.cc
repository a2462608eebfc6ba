#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "sink/output_buffer.h"
#include "sink/output_device.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"
#include "testing/string_device.h"

namespace wirepeek {
namespace {

using testing::StringDevice;

template <typename Sink>
std::string Shown(std::string_view packetBytes) {
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  Sink sink(buffer);
  sink.WriteUtf8Data(packetBytes);
  buffer.Flush();
  return device.Text();
}

struct Utf8Case {
  std::string_view bytes;
  std::string_view toFile;
  std::string_view toTerminal;
};

// Well-formed UTF-8 passes as it is; each maximal ill-formed part becomes one
// U+FFFD; controls stay bytes in a file and become visible on a terminal.
TEST(Utf8Data, FileKeepsControlsTerminalShowsThem) {
  constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  const Utf8Case cases[] = {
      {"abc", "abc", "abc"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xff", kReplacement, kReplacement},
      {"\xe2\x82", kReplacement, kReplacement},                              // truncated: one subpart
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd"},  // overlong: two
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"a\x01"
       "b",
       "a\x01"
       "b",
       "a\xe2\x90\x81"
       "b"},                                   // C0 as U+2401
      {"\x7f", "\x7f", "\xe2\x90\xa1"},        // DEL as U+2421
      {"\xc2\x85", "\xc2\x85", kReplacement},  // C1 as U+FFFD
      {"\t\n", "\t\n", "\t\n"},
  };
  for (const Utf8Case& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(test.bytes)));
    EXPECT_EQ(Shown<PlainSink>(test.bytes), test.toFile);
    EXPECT_EQ(Shown<TerminalSink>(test.bytes), test.toTerminal);
  }
}

}  // namespace
}  // namespace wirepeek
