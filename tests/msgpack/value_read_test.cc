/*
 * Checks how MessagePackReader reads booleans, floating-point numbers, strings and byte runs, and
 * what the MessagePackPrimitives decoders behind some of those reads report. A ValueRow gives a
 * token's bytes, the expected result or failure as text, and the expected move of the offset.
 * ExpectReads builds a new buffer and reader for each row, so no row depends on the one before it.
 * Token and its wrappers encode numbers for the tables, while Exact, StringSpanOutcome and
 * BytesOutcome turn results into text that can be compared. Nested runs and decoder token sizes
 * need other checks, so their tests do without ExpectReads.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "msgpack/message_pack_primitives.h"
#include "msgpack/message_pack_reader.h"
#include "tests/msgpack/read_outcome.h"

namespace wirepeek::testing {
namespace {

struct ValueRow {
  ByteVector bytes;
  // Holds either the text the read callback returns or a failure text as Outcome builds it, so
  // successes and failures can share one table.
  std::string outcome;
  std::int32_t advance;  // Offset after the read, less the Offset before
};

// Each row's bytes stand behind three bytes already read, so an unchanged
// Offset is 3, and offsets into the buffer are told apart from offsets into
// the row.
constexpr std::int32_t kStart = 3;

// The callback gets the whole Cursor, since the view tests compare pointers with the buffer's
// start. It must let the reader's exceptions escape, because Outcome is what turns them into text.
template <typename Read>
void ExpectReads(Read read, const std::vector<ValueRow>& rows) {
  for (const ValueRow& row : rows) {
    // Every row runs through the same two expectations, so the hex bytes in the trace are what
    // tells which row failed.
    SCOPED_TRACE(Hex(row.bytes));
    ByteVector bytes = {0x01, 0x02, 0x03};
    bytes.insert(bytes.end(), row.bytes.begin(), row.bytes.end());
    Cursor cursor(bytes);
    cursor.reader.Consume(kStart);
    EXPECT_EQ(Outcome([&] { return read(cursor); }), row.outcome);
    // This is checked after failed reads too, so a row also fixes how much a failure consumes.
    // With advance 0 the offset must still be 3; a five-byte header consumed before the failure
    // must leave it at 8.
    EXPECT_EQ(cursor.reader.Offset(), kStart + row.advance);
  }
}

// Exact: hexadecimal digits of the value, "nan", "inf" or "-0x0p+0".
template <typename Float>
std::string Exact(Float value) {
  // Comparing text instead of floats lets a NaN match a NaN and keeps -0 apart from 0, neither of
  // which == would do. to_chars writes no terminating null, so the string is built from the
  // returned end pointer.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::hex).ptr;
  return std::string(text, end);
}

// Writes the code byte, then the low width bytes of payload with the most significant first, as
// MessagePack stores numbers. Token(0xca, 0x3f800000, 4) shifts by 24, 16, 8 and 0 and gives ca 3f
// 80 00 00. The width may not exceed 8, since a shift of 64 or more is undefined for a 64-bit
// value.
ByteVector Token(std::uint8_t code, std::uint64_t payload, int width) {
  ByteVector bytes = {code};
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(payload >> shift));
  return bytes;
}

// bit_cast keeps the exact bit pattern, so the sign of -0 and the bits of a NaN reach the token
// unchanged.
ByteVector Float32(float value) { return Token(0xca, std::bit_cast<std::uint32_t>(value), 4); }
ByteVector Float64(double value) { return Token(0xcb, std::bit_cast<std::uint64_t>(value), 8); }
// A negative value becomes its two's complement pattern: -1 is encoded as d2 ff ff ff ff.
ByteVector Int32(std::int32_t value) { return Token(0xd2, static_cast<std::uint32_t>(value), 4); }
ByteVector Int64(std::int64_t value) { return Token(0xd3, static_cast<std::uint64_t>(value), 8); }
ByteVector UInt64(std::uint64_t value) { return Token(0xcf, value, 8); }

// One more than the largest std::int64_t. The shift is done on an unsigned value because the
// result does not fit the signed type.
constexpr std::uint64_t k2To63 = std::uint64_t{1} << 63;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A wrong code still moves the offset by 1 here, whereas the other reads in these tables leave it
// in place on a wrong code. Only empty input consumes nothing. The row {0xc2, 0xc3} shows that a
// following byte is left alone.
TEST(ValueRead, ReadBooleanConsumesItsByteBeforeCheckingIt) {
  ExpectReads([](Cursor& c) { return std::string(c.reader.ReadBoolean() ? "true" : "false"); },
              {
                  {{0xc3}, "true", 1},
                  {{0xc2, 0xc3}, "false", 1},
                  {{0xc0}, InvalidCode(192, "nil"), 1},
                  {{0xc1}, InvalidCode(193, "(never used)"), 1},
                  {{0x01}, InvalidCode(1, "positive fixint"), 1},
                  {{}, kEndOfData, 0},
              });
}

// A float has 24 significant bits, so 1 + 2^-24 lies halfway between 1 and 1 + 2^-23 and goes to
// the even neighbour, 1. In the same way 16777217 becomes 16777216, but 16777219 becomes 16777220.
// At the bottom of the range 2^-150 ties to 0, and at the top 0x1.ffffffp127 ties up to infinity.
// A wrong code or a cut-off token consumes nothing.
TEST(ValueRead, ReadSingle) {
  // The value 2^62 + 2^38 + 1 tells the two integer paths apart. Read as signed, it is just above
  // the midpoint between two floats and rounds up to 2^62 + 2^39. Read as unsigned, the step
  // through binary64 drops the final 1, which leaves an exact tie that goes down to 2^62.
  ExpectReads([](Cursor& c) { return Exact(c.reader.ReadSingle()); },
              {
                  {{0xca, 0x3f, 0x80, 0x00, 0x00}, Exact(1.0f), 5},
                  {Float32(-0.0f), Exact(-0.0f), 5},
                  {Float32(-kInfinity), Exact(-kInfinity), 5},
                  {Float32(kNaN), Exact(kNaN), 5},
                  // float 64, narrowed to nearest with ties to even.
                  {{0xcb, 0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a}, Exact(0.1f), 9},
                  {Float64(0x1.000001p0), Exact(1.0f), 9},
                  {Float64(0x1.000003p0), Exact(0x1.000004p0f), 9},
                  {Float64(0x1.0000010000001p0), Exact(0x1.000002p0f), 9},
                  {Float64(0x1p-150), Exact(0.0f), 9},
                  {Float64(0x1.8p-149), Exact(0x1p-148f), 9},
                  {Float64(0x1.fffffefffffffp127), Exact(std::numeric_limits<float>::max()), 9},
                  {Float64(0x1.ffffffp127), Exact(kInfinity), 9},
                  {{0xcb, 0x7f, 0xef, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, Exact(kInfinity), 9},
                  {Float64(-std::numeric_limits<double>::max()), Exact(-kInfinity), 9},
                  {Float64(std::numeric_limits<double>::quiet_NaN()), Exact(kNaN), 9},
                  {{0xcb, 0x7f, 0xf0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, Exact(kNaN), 9},
                  // Signed integers round once, straight to binary32.
                  {{0x05}, Exact(5.0f), 1},
                  {{0xd0, 0xff}, Exact(-1.0f), 2},
                  {{0xe0}, Exact(-32.0f), 1},
                  {Int32(16777217), Exact(16777216.0f), 5},
                  {Int32(16777219), Exact(16777220.0f), 5},
                  {Int64(std::numeric_limits<std::int64_t>::min()), Exact(-0x1p63f), 9},
                  {Int64((std::int64_t{1} << 62) + (std::int64_t{1} << 38) + 1), Exact(0x1.000002p62f), 9},
                  // Unsigned integers go through binary64 first, and so may
                  // round twice.
                  {{0xcc, 0xff}, Exact(255.0f), 2},
                  {UInt64((std::uint64_t{1} << 62) + (std::uint64_t{1} << 38) + 1), Exact(0x1p62f), 9},
                  {UInt64(k2To63 + (std::uint64_t{1} << 39) + 1), Exact(0x1p63f), 9},
                  {{0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, Exact(0x1p64f), 9},
                  {{0xc3}, InvalidCode(195, "true"), 0},
                  {{0xc0}, InvalidCode(192, "nil"), 0},
                  {{0xa1, 0x61}, InvalidCode(161, "fixstr"), 0},
                  {{0xca, 0x00, 0x00}, kEndOfData, 0},
                  {{0xcb, 0, 0, 0, 0, 0, 0, 0}, kEndOfData, 0},
                  {{0xcf, 0x00}, kEndOfData, 0},
                  {{0xd1}, kEndOfData, 0},
                  {{}, kEndOfData, 0},
              });
}

// Doubles near 2^53 are 2 apart above it, so 2^53 + 1 ties to 2^53 and 2^53 + 3 ties to 2^53 + 4.
// For the unsigned value 2^63 + 1025, subtracting 2^64 gives -(2^63 - 1025), which rounds to
// -(2^63 - 1024). Adding 2^64 back gives 2^63 + 1024, a tie that goes to 2^63, although 2^63 +
// 2048 is nearer to the original value.
TEST(ValueRead, ReadDouble) {
  ExpectReads([](Cursor& c) { return Exact(c.reader.ReadDouble()); },
              {
                  {{0xca, 0x3d, 0xcc, 0xcc, 0xcd}, Exact(0.100000001490116119384765625), 5},
                  {Float32(-0.0f), Exact(-0.0), 5},
                  {Float32(kNaN), Exact(std::numeric_limits<double>::quiet_NaN()), 5},
                  {Float64(0.1), Exact(0.1), 9},
                  {Float64(-std::numeric_limits<double>::infinity()),
                   Exact(-std::numeric_limits<double>::infinity()), 9},
                  {{0x7f}, Exact(127.0), 1},
                  {{0xe0}, Exact(-32.0), 1},
                  {Int64(std::numeric_limits<std::int64_t>::min()), Exact(-0x1p63), 9},
                  {Int64((std::int64_t{1} << 53) + 1), Exact(0x1p53), 9},
                  {Int64((std::int64_t{1} << 53) + 3), Exact(0x1.0000000000002p53), 9},
                  {UInt64((std::uint64_t{1} << 53) + 1), Exact(0x1p53), 9},
                  {UInt64(k2To63), Exact(0x1p63), 9},
                  // At and above 2^63 the value goes through (v - 2^64), so
                  // these round down where the nearest would be above.
                  {{0xcf, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01}, Exact(0x1p63), 9},
                  {UInt64(k2To63 + (std::uint64_t{1} << 62) + 1025), Exact(0x1.8p63), 9},
                  {{0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, Exact(0x1p64), 9},
                  {{0xc4, 0x00}, InvalidCode(196, "bin 8"), 0},
                  {{0xc2}, InvalidCode(194, "false"), 0},
                  {{0xca, 0x00, 0x00, 0x00}, kEndOfData, 0},
                  {{0xcb}, kEndOfData, 0},
                  {{0xd3, 0x00}, kEndOfData, 0},
                  {{}, kEndOfData, 0},
              });
}

// "true N at I": N bytes viewed in place at buffer index I.
std::string StringSpanOutcome(Cursor& cursor) {
  // The span starts out with one byte, so an expected size of 0, for nil or an empty string, shows
  // that the call replaced what was there.
  static const std::uint8_t kStale[] = {0x55};
  Bytes span(kStale);
  const bool found = cursor.reader.TryReadStringSpan(span);
  std::string text = found ? "true " : "false ";
  text += std::to_string(span.size());
  // The index counts from the start of the whole buffer: three leading bytes and a one-byte header
  // put the first string byte at 4. An empty span gets no index, as its data pointer need not
  // point into the buffer.
  if (!span.empty()) text += " at " + std::to_string(span.data() - cursor.bytes.data());
  return text;
}

// Nil gives false and is left unread, so the caller can still consume it. When the header is
// complete but the string is not, the header stays consumed: {0xa5, 0x61, 0x62} fails with the
// offset moved by 1. A length of 2^31 or more is reported as overflow, while 2^31 - 1 is merely
// past the end of the data.
TEST(ValueRead, TryReadStringSpan) {
  // 0xbf is the fixstr code with the largest length, 31, so the code byte and 31 characters make
  // 32 bytes.
  ByteVector longest = {0xbf};
  longest.resize(32, 'x');
  ExpectReads(StringSpanOutcome, {
                                     {{0xa3, 0x61, 0x62, 0x63}, "true 3 at 4", 4},
                                     {{0xa0, 0x61}, "true 0", 1},
                                     {longest, "true 31 at 4", 32},
                                     {{0xd9, 0x00}, "true 0", 2},
                                     {{0xd9, 0x02, 0x68, 0x69, 0x21}, "true 2 at 5", 4},
                                     {{0xda, 0x00, 0x02, 0x68, 0x69}, "true 2 at 6", 5},
                                     {{0xdb, 0x00, 0x00, 0x00, 0x02, 0x68, 0x69}, "true 2 at 8", 7},
                                     {{0xc0}, "false 0", 0},
                                     {{0xa5, 0x61, 0x62}, kEndOfData, 1},
                                     {{0xd9, 0x03, 0x61, 0x62}, kEndOfData, 2},
                                     {{0xdb, 0x7f, 0xff, 0xff, 0xff}, kEndOfData, 5},
                                     {{0xdb, 0x80, 0x00, 0x00, 0x00}, kOverflow, 5},
                                     {{0xdb, 0xff, 0xff, 0xff, 0xff, 0x61}, kOverflow, 5},
                                     {{0xc4, 0x01, 0x00}, InvalidCode(196, "bin 8"), 0},
                                     {{0x01}, InvalidCode(1, "positive fixint"), 0},
                                     {{0xd9}, kEndOfData, 0},
                                     {{0xda, 0x00}, kEndOfData, 0},
                                     {{0xdb, 0x00, 0x00, 0x00}, kEndOfData, 0},
                                     {{}, kEndOfData, 0},
                                 });
}

// "run at I length N", I an index into the whole buffer, or "none" for nil.
std::string BytesOutcome(Cursor& cursor) {
  const std::optional<ReadOnlySequence> run = cursor.reader.ReadBytes();
  if (!run) return "none";
  // The run refers to the reader's own buffer, not to a copy, and its start is an index from the
  // beginning of that buffer.
  EXPECT_EQ(run->buffer, cursor.bytes.data());
  return "run at " + std::to_string(run->start) + " length " + std::to_string(run->length);
}

// Both bin and str headers are accepted. Unlike TryReadStringSpan, this read consumes nil, and it
// reports a length of 2^31 or more as end of data, not as overflow. A complete header stays
// consumed when its payload is too short, but a cut-off header is not consumed at all.
TEST(ValueRead, ReadBytes) {
  ExpectReads(BytesOutcome, {
                                {{0xc4, 0x02, 0x01, 0x02}, "run at 5 length 2", 4},
                                {{0xc4, 0x00}, "run at 5 length 0", 2},
                                {{0xc5, 0x00, 0x01, 0x07}, "run at 6 length 1", 4},
                                {{0xc6, 0x00, 0x00, 0x00, 0x01, 0x07}, "run at 8 length 1", 6},
                                {{0xa2, 0x68, 0x69}, "run at 4 length 2", 3},
                                {{0xd9, 0x01, 0x41}, "run at 5 length 1", 3},
                                {{0xda, 0x00, 0x01, 0x41}, "run at 6 length 1", 4},
                                {{0xdb, 0x00, 0x00, 0x00, 0x01, 0x41}, "run at 8 length 1", 6},
                                {{0xc0, 0xc4}, "none", 1},
                                {{0xc6, 0xff, 0xff, 0xff, 0xff, 0x01, 0x02, 0x03}, kEndOfData, 5},
                                {{0xc6, 0x80, 0x00, 0x00, 0x00}, kEndOfData, 5},
                                {{0xc4, 0x03, 0x01, 0x02}, kEndOfData, 2},
                                {{0xa3, 0x61}, kEndOfData, 1},
                                {{0x01}, InvalidCode(1, "positive fixint"), 0},
                                {{0xc1}, InvalidCode(193, "(never used)"), 0},
                                {{0xd4, 0x00, 0x00}, InvalidCode(212, "fixext 1"), 0},
                                {{0x90}, InvalidCode(144, "fixarray"), 0},
                                {{0xda, 0x00}, kEndOfData, 0},
                                {{0xc4}, kEndOfData, 0},
                                {{0xc5, 0x00}, kEndOfData, 0},
                                {{0xc6, 0x00, 0x00, 0x00}, kEndOfData, 0},
                                {{}, kEndOfData, 0},
                            });
}

TEST(ValueRead, ReaderOverABinaryRunContinuesTheBufferOffsets) {
  // Two leading bytes, then a bin 8 token whose payload 07 08 lies at indexes 4 and 5, then 09,
  // which belongs to neither.
  Cursor cursor({0x01, 0x02, 0xc4, 0x02, 0x07, 0x08, 0x09});
  cursor.reader.Consume(2);
  const std::optional<ReadOnlySequence> run = cursor.reader.ReadBytes();
  ASSERT_TRUE(run);
  EXPECT_EQ(cursor.reader.Offset(), 6);

  MessagePackReader payload(*run);
  // The new reader starts at the run's position in the outer buffer, not at 0, so offsets it
  // reports can be used with the original bytes.
  EXPECT_EQ(payload.Offset(), 4);
  EXPECT_EQ(payload.ReadInt64(), 7);
  EXPECT_EQ(payload.ReadInt64(), 8);
  EXPECT_TRUE(payload.AtEnd());
  EXPECT_EQ(payload.Offset(), 6);
  // The byte 09 is still in the buffer at index 6, but the run's length of 2 must keep this reader
  // from reaching it.
  EXPECT_EQ(Outcome([&] { return std::to_string(payload.ReadInt64()); }), kEndOfData);
}

// Result and token size of the decoders behind these reads, when the code is
// wrong or the bytes are too few.
TEST(ValueRead, PrimitivesReportTheTokenSizeTheyNeed) {
  using Decode = DecodeResult (*)(Bytes, int&);
  const Decode stringHeader = [](Bytes source, int& size) {
    // Starts at a nonzero value, so the check below proves that a failed decode resets the length
    // to 0. The other three wrappers do the same with their outputs.
    std::uint32_t length = 9;
    const DecodeResult result = MessagePackPrimitives::TryReadStringHeader(source, length, size);
    if (result != DecodeResult::Decoded) {
      EXPECT_EQ(length, 0u);
    }
    return result;
  };
  const Decode binHeader = [](Bytes source, int& size) {
    std::uint32_t length = 9;
    const DecodeResult result = MessagePackPrimitives::TryReadBinHeader(source, length, size);
    if (result != DecodeResult::Decoded) {
      EXPECT_EQ(length, 0u);
    }
    return result;
  };
  const Decode single = [](Bytes source, int& size) {
    float value = 9;
    const DecodeResult result = MessagePackPrimitives::TryReadSingle(source, value, size);
    if (result != DecodeResult::Decoded) {
      EXPECT_EQ(value, 0.0f);
    }
    return result;
  };
  const Decode dual = [](Bytes source, int& size) {
    double value = 9;
    const DecodeResult result = MessagePackPrimitives::TryReadDouble(source, value, size);
    if (result != DecodeResult::Decoded) {
      EXPECT_EQ(value, 0.0);
    }
    return result;
  };
  struct Row {
    Decode decode;
    ByteVector bytes;
    DecodeResult result;
    int tokenSize;
  };
  // On empty input or a wrong code the reported size is 1. On short input it is the full size
  // needed: {0xcd, 0x00} needs one code byte and two value bytes, so 3. For strings and binaries
  // only the header counts, which is why {0xa5} decodes without any of its five string bytes.
  const Row kRows[] = {
      {stringHeader, {}, DecodeResult::BufferEmpty, 1},
      {stringHeader, {0xa5}, DecodeResult::Decoded, 1},
      {stringHeader, {0xd9}, DecodeResult::BufferTooShort, 2},
      {stringHeader, {0xda, 0x00}, DecodeResult::BufferTooShort, 3},
      {stringHeader, {0xdb, 0x00, 0x00, 0x00}, DecodeResult::BufferTooShort, 5},
      {stringHeader, {0xc4, 0x00}, DecodeResult::CodeMismatch, 1},
      {binHeader, {}, DecodeResult::BufferEmpty, 1},
      {binHeader, {0xc4, 0x05}, DecodeResult::Decoded, 2},
      {binHeader, {0xc4}, DecodeResult::BufferTooShort, 2},
      {binHeader, {0xc5, 0x00}, DecodeResult::BufferTooShort, 3},
      {binHeader, {0xc6, 0x00, 0x00, 0x00}, DecodeResult::BufferTooShort, 5},
      {binHeader, {0xa1, 0x61}, DecodeResult::CodeMismatch, 1},
      {binHeader, {0xd9, 0x00}, DecodeResult::CodeMismatch, 1},
      {single, {}, DecodeResult::BufferEmpty, 1},
      {single, {0xca, 0x00}, DecodeResult::BufferTooShort, 5},
      {single, {0xcb, 0x00}, DecodeResult::BufferTooShort, 9},
      {single, {0xcd, 0x00}, DecodeResult::BufferTooShort, 3},
      {single, {0xd3}, DecodeResult::BufferTooShort, 9},
      {single, {0xc0}, DecodeResult::CodeMismatch, 1},
      {dual, {}, DecodeResult::BufferEmpty, 1},
      {dual, {0xca, 0x00, 0x00, 0x00}, DecodeResult::BufferTooShort, 5},
      {dual, {0xcb}, DecodeResult::BufferTooShort, 9},
      {dual, {0xce, 0x00}, DecodeResult::BufferTooShort, 5},
      {dual, {0xd0}, DecodeResult::BufferTooShort, 2},
      {dual, {0xc3}, DecodeResult::CodeMismatch, 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(Hex(row.bytes));
    // No row expects 99, so a decoder that leaves the size unset fails the check.
    int tokenSize = 99;
    EXPECT_EQ(row.decode(row.bytes, tokenSize), row.result);
    EXPECT_EQ(tokenSize, row.tokenSize);
  }
}

}  // namespace
}  // namespace wirepeek::testing
