#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "cli/run_packet.h"
#include "render/dump_json.h"
#include "render/dump_text.h"
#include "render/token_dump.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/output_device.h"
#include "sink/plain_sink.h"

// Every allocation of the test program but the aligned ones passes here;
// only those made while `counting` is set are counted.
namespace {
bool counting = false;
std::size_t allocations = 0;
}  // namespace

// The replacements pair malloc with free, which the compiler cannot see
// through the operators it knows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace wirepeek::testing {
namespace {

class NullDevice final : public OutputDevice {
 public:
  void Write(const char* /*bytes*/, std::size_t /*size*/) override {}
};

// An update of data type 17 whose value is one map of `count` entries,
// their values strings, floats and integers in turn, and a last one whose
// value is met but not read, so that an error follows: as many containers
// whatever the count.
std::vector<std::uint8_t> Frame(std::uint16_t count) {
  const auto entries = static_cast<std::uint16_t>(count + 1);
  std::vector<std::uint8_t> frame = {0x94,
                                     0x01,
                                     0x00,
                                     0x11,
                                     0xde,
                                     static_cast<std::uint8_t>(entries >> 8),
                                     static_cast<std::uint8_t>(entries & 0xff)};
  const std::vector<std::uint8_t> values[] = {
      {0xa3, 'a', 'b', 'c'}, {0xca, 0x40, 0x20, 0, 0}, {0xcd, 0x12, 0x34}};
  for (std::uint16_t k = 0; k < count; ++k) {
    frame.insert(frame.end(), {0xa1, 'k'});
    frame.insert(frame.end(), values[k % 3].begin(), values[k % 3].end());
  }
  frame.insert(frame.end(), {0xa1, 'k', 0xc1});
  return frame;
}

template <template <typename> typename Writer, typename Sink>
std::size_t AllocationsToDump(const std::vector<std::uint8_t>& frame) {
  NullDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  Sink sink(buffer);
  Writer<Sink> writer(sink);
  TokenDump<Writer<Sink>> dump(writer);
  RunPacket<TokenDump<Writer<Sink>>> packets(dump, TextEncoding::Base64);
  allocations = 0;
  counting = true;
  const bool printed = packets.PrintFrame(frame);
  counting = false;
  EXPECT_TRUE(printed);
  buffer.Flush();
  return allocations;
}

// The dump makes no allocation per token: a frame of a hundred times the
// tokens, and as many containers, takes exactly as many allocations.
TEST(TokenDump, AllocatesNothingPerToken) {
  const std::vector<std::uint8_t> small = Frame(10);
  const std::vector<std::uint8_t> large = Frame(1000);
  EXPECT_EQ((AllocationsToDump<DumpText, PlainSink>(large)), (AllocationsToDump<DumpText, PlainSink>(small)));
  EXPECT_EQ((AllocationsToDump<DumpJson, JsonSink>(large)), (AllocationsToDump<DumpJson, JsonSink>(small)));
}

}  // namespace
}  // namespace wirepeek::testing
