#include "cli/run_packet.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <memory>

#include "render/text_renderer.h"
#include "sink/plain_sink.h"
#include "testing/string_device.h"

namespace wirepeek::testing {
namespace {

// A frame one byte longer than the reader's offsets reach is refused whole,
// before a byte of it is read: the pages below are never touched, so they
// cost no memory.
TEST(RunPacket, FrameBeyondTheReaderIsRefusedUnread) {
  constexpr std::size_t kSize = MessagePackReader::kLargestBuffer + std::size_t{1};
  void* pages = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) GTEST_SKIP() << "no address space for 2 GiB of untouched pages";
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  PlainSink sink(buffer);
  TextRenderer<PlainSink> renderer(sink);
  RunPacket<TextRenderer<PlainSink>> packets(renderer, TextEncoding::Base64);
  EXPECT_FALSE(packets.PrintFrame(Bytes(static_cast<const std::uint8_t*>(pages), kSize)));
  buffer.Flush();
  EXPECT_EQ(device.Text(), "");
  ::munmap(pages, kSize);
}

}  // namespace
}  // namespace wirepeek::testing
