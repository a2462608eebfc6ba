#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "msgpack/message_pack_reader.h"
#include "render/json_renderer.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/output_device.h"
#include "testing/json_lines.h"
#include "testing/packet.h"
#include "testing/string_device.h"
#include "walk/message_loop.h"

namespace wirepeek::testing {
namespace {

// The frame's JSON after `filler` bytes already in the buffer.
std::string RenderAfter(Bytes frame, std::size_t filler) {
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  buffer.Append(std::string(filler, '.'));
  JsonSink sink(buffer);
  JsonRenderer<JsonSink> renderer(sink);
  renderer.SetLine(123456789);
  MessagePackReader reader(frame);
  MessageLoop<JsonRenderer<JsonSink>>(renderer).ReadBytes(reader);
  buffer.Flush();
  return device.Text().substr(filler);
}

// Each piece written at one cursor has a road for the buffer's last bytes:
// an object that meets the end at any byte is the same as anywhere else.
TEST(JsonRenderer, ObjectsAcrossTheBufferEnd) {
  const ByteVector frame = {
      // An update of an int64, at a timestamp of days and a fraction.
      0x94, 0xcd, 0x01, 0xf4, 0xcf, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0x02, 0xd3, 0x80, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // An RTT response of microseconds, then a float64 NaN update.
      0x94, 0xff, 0x2a, 0x02, 0xcf, 0x00, 0x06, 0x0a, 0x24, 0x18, 0x1e, 0x40, 0x00,  //
      0x94, 0x05, 0x00, 0x01, 0xcb, 0x7f, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // Arrays of a float32 negative zero, a string with escapes, a map, a nil, a bin and an unknown token.
      0x94, 0x05, 0x00, 0x10, 0x96, 0xca, 0x80, 0x00, 0x00, 0x00, 0xa4, '"', 'a', '\n', 0xff, 0x81, 0xa1, 'k',
      0xc3, 0xc0, 0xc4, 0x02, 0x01, 0x02, 0xc1,
      // An array header whose message stops the loop.
      0x93};
  const std::string middle = RenderAfter(frame, 0);
  EXPECT_EQ(ParseJsonLines(middle).failure, "") << middle;
  for (std::size_t left = 0; left <= middle.size(); ++left) {
    ASSERT_EQ(RenderAfter(frame, OutputBuffer::kCapacity - left), middle) << left << " bytes left";
  }
}

}  // namespace
}  // namespace wirepeek::testing
