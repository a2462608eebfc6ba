#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"
#include "testing/string_device.h"

namespace wirepeek::testing {
namespace {

// A piece that writes more than the room it asked for is caught where it
// is committed, in a build with the asserts on, wherever the buffer stands.
template <typename Sink>
void ExpectOverBudgetPieceCaught() {
#ifdef NDEBUG
  GTEST_SKIP() << "the piece budget is checked by asserts";
#else
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  Sink sink(buffer);
  sink.Bounded(8, [](auto& s) { s.Write("12345678"); });  // within: fine
  EXPECT_DEATH(sink.Bounded(8, [](auto& s) { s.Write("123456789"); }), "maxLength");
#endif
}

TEST(PieceBudget, PlainSinkCatchesAnOverBudgetPiece) { ExpectOverBudgetPieceCaught<PlainSink>(); }
TEST(PieceBudget, JsonSinkCatchesAnOverBudgetPiece) { ExpectOverBudgetPieceCaught<JsonSink>(); }

TEST(PieceBudget, TerminalSinkCountsItsColourRoomToo) {
#ifdef NDEBUG
  GTEST_SKIP() << "the piece budget is checked by asserts";
#else
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  TerminalSink sink(buffer);
  sink.Bounded(4, [](auto& s) {
    s.SetForegroundColor(ConsoleColor::Red);
    s.Write("1234");
  });
  const std::string overRoom(200, 'x');
  EXPECT_DEATH(sink.Bounded(4, [&overRoom](auto& s) { s.Write(overRoom); }), "maxLength");
#endif
}

}  // namespace
}  // namespace wirepeek::testing
