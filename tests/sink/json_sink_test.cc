#include "sink/json_sink.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sink/output_buffer.h"
#include "testing/encode_base64.h"
#include "testing/string_device.h"

namespace wirepeek::testing {
namespace {

// A binary's Base64 goes in runs straight into the buffer while it has room
// and in short chunks near its end: every length around a run's and a
// chunk's size, from every distance to the buffer's end, is the whole Base64
// with padding only at the end.
TEST(JsonSink, WritesBase64WholeAcrossTheBufferEnd) {
  const std::size_t lengths[] = {0, 1, 2, 3, 4, 23, 24, 25, 26, 3071, 3072, 3073, 3074, 70000};
  const std::size_t fills[] = {0, 1, 2, 3, 4, 5, 6, 7, 29, 30, 31, 32, 33, 4095, 4096, 4097, 30000};
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  for (const std::size_t length : lengths) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t k = 0; k < length; ++k) bytes[k] = static_cast<std::uint8_t>(k * 37 + k / 251);
    const std::string expected = EncodeBase64(bytes);
    for (const std::size_t fill : fills) {
      StringDevice device;
      OutputBuffer buffer(device, *storage);
      JsonSink sink(buffer);
      // So many bytes before it that `fill` are left in the buffer.
      const std::string before(OutputBuffer::kCapacity - fill, '.');
      sink.Write(before);
      sink.WriteBase64(bytes);
      buffer.Flush();
      EXPECT_EQ(device.Text().substr(before.size()), expected) << length << " bytes, " << fill << " left";
    }
  }
}

}  // namespace
}  // namespace wirepeek::testing
