/*
 * Checks how MessagePack array and map headers are read, at two levels: the primitives, which
 * report a result, a count and a token size, and MessagePackReader, which turns these into true,
 * false or a failure and keeps an offset. The row tests share ExpectHeaderReads, which takes the
 * read as a member pointer. The rule behind them is that a successful read moves past the header
 * alone, while a short or failed one leaves the offset where it was. The last tests cover peeking,
 * an empty reader, and readers over a slice of a larger buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "msgpack/message_pack_primitives.h"
#include "msgpack/message_pack_reader.h"
#include "msgpack/read_only_sequence.h"
#include "tests/msgpack/read_outcome.h"

namespace wirepeek::testing {
namespace {

// One input and what a single header read from its start must do.
struct HeaderRow {
  ByteVector bytes;
  std::string outcome;  // "true N", "false N" or a failure
  std::int32_t offset;  // Offset after the read
};

using HeaderRead = bool (MessagePackReader::*)(std::int32_t&);

// Gives each row a Cursor of its own, so no offset carries over from one row to the next. Outcome
// runs the read and yields either the text the lambda returns or the failure it met, so both kinds
// compare as strings.
void ExpectHeaderReads(HeaderRead read, const std::vector<HeaderRow>& rows) {
  for (const HeaderRow& row : rows) {
    SCOPED_TRACE(Hex(row.bytes));
    Cursor cursor(row.bytes);
    // No row expects -7, so "false 0" proves that a read which finds too few bytes sets the count
    // to zero instead of leaving it alone.
    std::int32_t count = -7;
    EXPECT_EQ(Outcome([&] {
                const bool found = (cursor.reader.*read)(count);
                return std::string(found ? "true " : "false ") + std::to_string(count);
              }),
              row.outcome);
    // Checked after failures as well: the offset must still be 0 then, so that a caller can look
    // at the same bytes again.
    EXPECT_EQ(cursor.reader.Offset(), row.offset);
  }
}

TEST(HeaderRead, ArrayHeader) {
  // Counts are big-endian: dc 00 04 is 4. The elements need not be there, so 0x94 alone gives 4. A
  // 32-bit count above 2147483647 does not fit the signed result and overflows, but dd 80 00 00
  // lacks its last byte and is merely short, so it gives false.
  ExpectHeaderReads(&MessagePackReader::TryReadArrayHeader,
                    {
                        {{0x90}, "true 0", 1},
                        {{0x94}, "true 4", 1},
                        {{0x9f, 0x01}, "true 15", 1},
                        {{0xdc, 0x00, 0x04}, "true 4", 3},
                        {{0xdc, 0xff, 0xff, 0x01, 0x02}, "true 65535", 3},
                        {{0xdd, 0x00, 0x00, 0x00, 0x04}, "true 4", 5},
                        {{0xdd, 0x7f, 0xff, 0xff, 0xff}, "true 2147483647", 5},
                        {{0xdd, 0x80, 0x00, 0x00, 0x00}, kOverflow, 0},
                        {{0xdd, 0xff, 0xff, 0xff, 0xff}, kOverflow, 0},
                        {{0xdc, 0x00}, "false 0", 0},
                        {{0xdc}, "false 0", 0},
                        {{0xdd, 0x80, 0x00, 0x00}, "false 0", 0},
                        {{}, "false 0", 0},
                        {{0x80}, InvalidCode(128, "fixmap"), 0},
                        {{0xde, 0x00, 0x01}, InvalidCode(222, "map 16"), 0},
                        {{0xc1}, InvalidCode(193, "(never used)"), 0},
                        {{0xc0}, InvalidCode(192, "nil"), 0},
                    });
}

TEST(HeaderRead, MapHeader) {
  // The count is of key-value pairs, not of objects: 81 01 02 gives 1. Array codes are refused by
  // their first byte, so dc 00 01 fails as array 16 rather than being read as a count.
  ExpectHeaderReads(&MessagePackReader::TryReadMapHeader,
                    {
                        {{0x80}, "true 0", 1},
                        {{0x81, 0x01, 0x02}, "true 1", 1},
                        {{0x8f}, "true 15", 1},
                        {{0xde, 0x00, 0x02}, "true 2", 3},
                        {{0xde, 0xff, 0xff}, "true 65535", 3},
                        {{0xdf, 0x00, 0x01, 0x00, 0x00}, "true 65536", 5},
                        {{0xdf, 0x7f, 0xff, 0xff, 0xff}, "true 2147483647", 5},
                        {{0xdf, 0x80, 0x00, 0x00, 0x00}, kOverflow, 0},
                        {{0xde, 0x00}, "false 0", 0},
                        {{0xdf, 0x00, 0x00, 0x00}, "false 0", 0},
                        {{}, "false 0", 0},
                        {{0x94}, InvalidCode(148, "fixarray"), 0},
                        {{0xdc, 0x00, 0x01}, InvalidCode(220, "array 16"), 0},
                        {{0xa1, 0x61}, InvalidCode(161, "fixstr"), 0},
                    });
}

// At this level the count is unsigned, so dd ff ff ff ff decodes to 0xffffffff; the same bytes
// overflow in the reader, whose count is signed. The token size is the size of the whole header
// even when bytes are missing: dc 01 reports 3. Empty input and a wrong code both report 1.
TEST(HeaderRead, PrimitivesReportResultCountAndTokenSize) {
  using Decode = DecodeResult (*)(Bytes, std::uint32_t&, int&);
  struct Row {
    Decode decode;
    ByteVector bytes;
    DecodeResult result;
    std::uint32_t count;
    int tokenSize;
  };
  const Decode array = MessagePackPrimitives::TryReadArrayHeader;
  const Decode map = MessagePackPrimitives::TryReadMapHeader;
  const Row kRows[] = {
      {array, {0x93}, DecodeResult::Decoded, 3, 1},
      {array, {0xdc, 0x01, 0x00}, DecodeResult::Decoded, 256, 3},
      {array, {0xdd, 0xff, 0xff, 0xff, 0xff}, DecodeResult::Decoded, 0xffffffff, 5},
      {array, {}, DecodeResult::BufferEmpty, 0, 1},
      {array, {0xdc, 0x01}, DecodeResult::BufferTooShort, 0, 3},
      {array, {0xdd, 0x01, 0x02, 0x03}, DecodeResult::BufferTooShort, 0, 5},
      {array, {0x8f}, DecodeResult::CodeMismatch, 0, 1},
      {array, {0xde, 0x00, 0x00}, DecodeResult::CodeMismatch, 0, 1},
      {map, {0x8a}, DecodeResult::Decoded, 10, 1},
      {map, {0xde, 0x00, 0x05}, DecodeResult::Decoded, 5, 3},
      {map, {0xdf, 0x00, 0x00, 0x01, 0x00}, DecodeResult::Decoded, 256, 5},
      {map, {}, DecodeResult::BufferEmpty, 0, 1},
      {map, {0xde}, DecodeResult::BufferTooShort, 0, 3},
      {map, {0xdf, 0x00}, DecodeResult::BufferTooShort, 0, 5},
      {map, {0x9f}, DecodeResult::CodeMismatch, 0, 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(Hex(row.bytes));
    // No row expects 99, so a result that left either output unwritten would fail the comparison.
    std::uint32_t count = 99;
    int tokenSize = 99;
    EXPECT_EQ(row.decode(row.bytes, count, tokenSize), row.result);
    EXPECT_EQ(count, row.count);
    EXPECT_EQ(tokenSize, row.tokenSize);
  }
}

TEST(HeaderRead, EmptyReaderIsAtEndAndCannotPeek) {
  Cursor cursor({});
  EXPECT_TRUE(cursor.reader.AtEnd());
  // Peeking at the end is a failure, unlike a header read, which answers false on empty input.
  EXPECT_EQ(Outcome([&] { return std::to_string(static_cast<int>(cursor.reader.PeekType())); }), kEndOfData);
  EXPECT_EQ(Outcome([&] { return std::to_string(cursor.reader.PeekCode()); }), kEndOfData);
  EXPECT_EQ(cursor.reader.Offset(), 0);
}

TEST(HeaderRead, PeekingDoesNotMove) {
  // 0xd4 announces an extension with one data byte, which is absent here. The peeks must succeed
  // all the same, since the first byte settles the type.
  Cursor cursor({0xd4, 0x01});
  EXPECT_EQ(cursor.reader.PeekCode(), 0xd4);
  EXPECT_EQ(cursor.reader.PeekType(), MessagePackType::Extension);
  EXPECT_EQ(cursor.reader.Offset(), 0);
  EXPECT_FALSE(cursor.reader.AtEnd());
}

// A payload inside a larger buffer: offsets are indices into the whole
// buffer, and the bytes after the payload are out of reach.
TEST(HeaderRead, SliceReaderCountsFromTheWholeBuffer) {
  const ByteVector buffer = {0xc0, 0xc0, 0x92, 0x01, 0xdc, 0x00, 0x05, 0x07};
  // The slice covers the four bytes 92 01 dc 00, from index 2 up to but not including index 6.
  MessagePackReader reader(ReadOnlySequence{buffer.data(), 2, 4});
  EXPECT_EQ(reader.Offset(), 2);
  std::int32_t count = 0;
  ASSERT_TRUE(reader.TryReadArrayHeader(count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(reader.Offset(), 3);
  EXPECT_EQ(reader.ReadInt64(), 1);
  EXPECT_EQ(reader.Offset(), 4);
  // 0xdc 0x00 ends the slice, although the whole buffer goes on with 0x05.
  EXPECT_FALSE(reader.TryReadArrayHeader(count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(reader.Offset(), 4);
  // The bytes that were too short for an array header are now read as an integer. The code 0xdc
  // rules that out by itself, so the failure names the code and not the end of the data.
  EXPECT_EQ(Outcome([&] { return std::to_string(reader.ReadInt64()); }), InvalidCode(220, "array 16"));
  EXPECT_EQ(reader.Offset(), 4);
  // Steps over dc 00 without decoding it, from offset 4 to 6, the end of the slice though not of
  // the buffer.
  reader.Consume(2);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Offset(), 6);
  EXPECT_EQ(Outcome([&] { return std::to_string(reader.PeekCode()); }), kEndOfData);
}

TEST(HeaderRead, EmptySliceIsAtEndAtItsStart) {
  // Each byte is a valid array header, so a reader that looked outside its empty slice would
  // return true with a count of 4.
  const ByteVector buffer = {0x94, 0x94, 0x94};
  MessagePackReader reader(ReadOnlySequence{buffer.data(), 1, 0});
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Offset(), 1);
  // Starts at 5 to show that the failed read resets it to 0.
  std::int32_t count = 5;
  EXPECT_FALSE(reader.TryReadArrayHeader(count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(reader.Offset(), 1);
}

}  // namespace
}  // namespace wirepeek::testing
