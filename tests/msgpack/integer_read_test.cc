/*
 * Checks integer reads at two levels against tables of raw tokens. In the table-driven reader
 * tests, ExpectIntegerReads runs one read per row on a fresh cursor and compares its outcome as
 * text, then the offset and end-of-data state it leaves. Another reader test keeps one cursor
 * across several reads, so there the order of calls matters. The remaining tests call the
 * MessagePackPrimitives decoders directly, where a failure shows as a DecodeResult with a token
 * size, and a value out of range as a thrown OverflowException.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "msgpack/message_pack_primitives.h"
#include "msgpack/message_pack_reader.h"
#include "tests/msgpack/read_outcome.h"

namespace wirepeek::testing {
namespace {

struct IntegerRow {
  ByteVector bytes;
  std::string outcome;  // the value in decimal, or a failure
  // 0 in each row that fails, because a failed read must leave the cursor where it stood.
  std::int32_t offset;  // Offset after the read
};

// Read is a callable that takes the reader by reference and returns a number std::to_string
// accepts, so plain member calls and RaiseReported wrappers share one check.
template <typename Read>
void ExpectIntegerReads(Read read, const std::vector<IntegerRow>& rows) {
  for (const IntegerRow& row : rows) {
    SCOPED_TRACE(Hex(row.bytes));
    Cursor cursor(row.bytes);
    // Outcome turns a returned value or a raised failure into one string, so both kinds of row use
    // the same comparison. This must run before the two checks below, which look at the state the
    // read leaves behind.
    EXPECT_EQ(Outcome([&] { return std::to_string(read(cursor.reader)); }), row.outcome);
    EXPECT_EQ(cursor.reader.Offset(), row.offset);
    // True for {0xcc, 0xff} at offset 2 of 2, false for {0x05, 0x06} at offset 1 of 2, and true
    // for empty input, where the failed read stays at 0 of 0.
    EXPECT_EQ(cursor.reader.AtEnd(), static_cast<std::size_t>(row.offset) == row.bytes.size());
  }
}

// The raising read and the one that reports its failure agree on every row.
TEST(IntegerRead, ReadInt64) {
  // Of the unsigned forms, only uint 64 can exceed the signed range: 0x7f followed by 0xff bytes
  // is the largest int64 and passes, while 0x80 followed by zeros is 2^63 and overflows. With
  // seven payload bytes instead of eight, 0xcf gives end of data although its leading 0xff would
  // overflow once whole, so length is judged before range.
  const std::vector<IntegerRow> rows = {
      {{0x00}, "0", 1},
      {{0x7f}, "127", 1},
      {{0xe0}, "-32", 1},
      {{0xff}, "-1", 1},
      {{0x05, 0x06}, "5", 1},
      {{0xcc, 0xff}, "255", 2},
      {{0xcd, 0xff, 0xff}, "65535", 3},
      {{0xcd, 0x01, 0x00, 0xc0}, "256", 3},
      {{0xce, 0xff, 0xff, 0xff, 0xff}, "4294967295", 5},
      {{0xcf, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "9223372036854775807", 9},
      {{0xcf, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kOverflow, 0},
      {{0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, kOverflow, 0},
      {{0xd0, 0x80}, "-128", 2},
      {{0xd0, 0x7f}, "127", 2},
      {{0xd1, 0x80, 0x00}, "-32768", 3},
      {{0xd1, 0x7f, 0xff}, "32767", 3},
      {{0xd2, 0x80, 0x00, 0x00, 0x00}, "-2147483648", 5},
      {{0xd2, 0x7f, 0xff, 0xff, 0xff}, "2147483647", 5},
      {{0xd3, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "-9223372036854775808", 9},
      {{0xd3, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "9223372036854775807", 9},
      {{0xd3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}, "5", 9},
      {{0xc0}, InvalidCode(192, "nil"), 0},
      {{0xc1}, InvalidCode(193, "(never used)"), 0},
      {{0xc3}, InvalidCode(195, "true"), 0},
      {{0xca, 0x00, 0x00, 0x00, 0x00}, InvalidCode(202, "float 32"), 0},
      {{0xa3, 0x61, 0x62, 0x63}, InvalidCode(163, "fixstr"), 0},
      {{0x91, 0x01}, InvalidCode(145, "fixarray"), 0},
      {{0xd4, 0x01, 0x02}, InvalidCode(212, "fixext 1"), 0},
      {{}, kEndOfData, 0},
      {{0xcc}, kEndOfData, 0},
      {{0xcd, 0x01}, kEndOfData, 0},
      {{0xce, 0x00, 0x00, 0x00}, kEndOfData, 0},
      {{0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, kEndOfData, 0},
      {{0xd0}, kEndOfData, 0},
      {{0xd1, 0x80}, kEndOfData, 0},
      {{0xd2, 0x80, 0x00, 0x00}, kEndOfData, 0},
      {{0xd3, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kEndOfData, 0},
  };
  ExpectIntegerReads([](MessagePackReader& r) { return r.ReadInt64(); }, rows);
  // RaiseReported raises the failure that the Try read only reports, so Outcome words both forms
  // alike and one table serves both.
  ExpectIntegerReads([](MessagePackReader& r) { return RaiseReported(r, &MessagePackReader::TryReadInt64); },
                     rows);
}

// 2^63 is accepted here, and a signed token fits as long as its value is not negative: 0xd0 0x7f
// gives 127, while 0xd0 0xff is -1 and overflows. A 0xd3 token cut after four payload bytes still
// reports end of data, though its sign bit is already visible.
TEST(IntegerRead, TryReadUInt64) {
  ExpectIntegerReads([](MessagePackReader& r) { return RaiseReported(r, &MessagePackReader::TryReadUInt64); },
                     {
                         {{0x00}, "0", 1},
                         {{0x7f}, "127", 1},
                         {{0xe0}, kOverflow, 0},
                         {{0xff}, kOverflow, 0},
                         {{0xcc, 0xff}, "255", 2},
                         {{0xcd, 0xff, 0xff}, "65535", 3},
                         {{0xce, 0xff, 0xff, 0xff, 0xff}, "4294967295", 5},
                         {{0xcf, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "9223372036854775808", 9},
                         {{0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "18446744073709551615", 9},
                         {{0xd0, 0x7f}, "127", 2},
                         {{0xd0, 0xff}, kOverflow, 0},
                         {{0xd0, 0x80}, kOverflow, 0},
                         {{0xd1, 0x7f, 0xff}, "32767", 3},
                         {{0xd1, 0xff, 0xff}, kOverflow, 0},
                         {{0xd2, 0x7f, 0xff, 0xff, 0xff}, "2147483647", 5},
                         {{0xd2, 0x80, 0x00, 0x00, 0x00}, kOverflow, 0},
                         {{0xd3, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "9223372036854775807", 9},
                         {{0xd3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}, "5", 9},
                         {{0xd3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, kOverflow, 0},
                         {{0xd3, 0x80, 0x00, 0x00, 0x00}, kEndOfData, 0},
                         {{0xd0}, kEndOfData, 0},
                         {{0xcf, 0xff}, kEndOfData, 0},
                         {{}, kEndOfData, 0},
                         {{0xc3}, InvalidCode(195, "true"), 0},
                         {{0xcb, 0, 0, 0, 0, 0, 0, 0, 0}, InvalidCode(203, "float 64"), 0},
                         {{0xc4, 0x00}, InvalidCode(196, "bin 8"), 0},
                     });
}

// The range applies to the value, not to the width of the token: 0xcd 0x00 0xff is 255 and fits,
// 0xcd 0x01 0x00 is 256 and overflows. std::to_string promotes the byte to int, so 0x14 prints as
// 20 and not as a character.
TEST(IntegerRead, TryReadByte) {
  ExpectIntegerReads([](MessagePackReader& r) { return RaiseReported(r, &MessagePackReader::TryReadByte); },
                     {
                         {{0x14}, "20", 1},
                         {{0x7f}, "127", 1},
                         {{0xe0}, kOverflow, 0},
                         {{0xff}, kOverflow, 0},
                         {{0xcc, 0xff}, "255", 2},
                         {{0xcd, 0x00, 0xff}, "255", 3},
                         {{0xcd, 0x01, 0x00}, kOverflow, 0},
                         {{0xce, 0x00, 0x00, 0x00, 0xff}, "255", 5},
                         {{0xce, 0x00, 0x00, 0x01, 0x00}, kOverflow, 0},
                         {{0xcf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff}, "255", 9},
                         {{0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, kOverflow, 0},
                         {{0xd0, 0x7f}, "127", 2},
                         {{0xd0, 0xff}, kOverflow, 0},
                         {{0xd1, 0x00, 0x10}, "16", 3},
                         {{0xd1, 0x01, 0x00}, kOverflow, 0},
                         {{0xd2, 0x00, 0x00, 0x00, 0xff}, "255", 5},
                         {{0xd3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff}, "255", 9},
                         {{0xd3, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kOverflow, 0},
                         {{0xca, 0x00, 0x00, 0x00, 0x00}, InvalidCode(202, "float 32"), 0},
                         {{0xc0}, InvalidCode(192, "nil"), 0},
                         {{0xcd, 0x01}, kEndOfData, 0},
                         {{0xcc}, kEndOfData, 0},
                         {{}, kEndOfData, 0},
                     });
}

// Reads one after another: each starts where the last ended.
TEST(IntegerRead, ConsecutiveReadsAdvanceByTokenSize) {
  // Four tokens of 1, 3, 9 and 2 bytes, which put the offsets at 1, 4, 13 and 15. The payload
  // 0xfffe is -2 as a signed 16-bit number.
  Cursor cursor({0x01, 0xd1, 0xff, 0xfe, 0xcf, 0, 0, 0, 0, 0, 0, 0, 0x09, 0xcc, 0x20});
  EXPECT_EQ(cursor.reader.ReadInt64(), 1);
  EXPECT_EQ(cursor.reader.ReadInt64(), -2);
  EXPECT_EQ(cursor.reader.Offset(), 4);
  EXPECT_EQ(RaiseReported(cursor.reader, &MessagePackReader::TryReadUInt64), 9u);
  EXPECT_EQ(cursor.reader.Offset(), 13);
  EXPECT_FALSE(cursor.reader.AtEnd());
  EXPECT_EQ(RaiseReported(cursor.reader, &MessagePackReader::TryReadByte), 0x20);
  EXPECT_TRUE(cursor.reader.AtEnd());
  // With no bytes left the read fails, and the offset must stay at 15.
  EXPECT_EQ(
      Outcome([&] { return std::to_string(RaiseReported(cursor.reader, &MessagePackReader::TryReadByte)); }),
      kEndOfData);
  EXPECT_EQ(cursor.reader.Offset(), 15);
}

// The token size of each integer code, 0 for a code that is not an integer.
int IntegerTokenSize(int code) {
  // Fixints carry their value in the code, so the code is the whole token. The sizes below are one
  // code byte plus a payload of 1, 2, 4 or 8 bytes.
  if (code <= 0x7f || code >= 0xe0) return 1;
  switch (code) {
    case 0xcc:
    case 0xd0:
      return 2;
    case 0xcd:
    case 0xd1:
      return 3;
    case 0xce:
    case 0xd2:
      return 5;
    case 0xcf:
    case 0xd3:
      return 9;
  }
  return 0;
}

// Each code with a zero payload, through both decoder tables.
TEST(IntegerRead, PrimitivesPickTheDecoderByCode) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // Nine bytes hold the longest integer token, so no code can fail for lack of data and the
    // result depends on the code alone.
    ByteVector bytes(9, 0);
    bytes[0] = static_cast<std::uint8_t>(code);
    const int size = IntegerTokenSize(code);
    const DecodeResult expected = size == 0 ? DecodeResult::CodeMismatch : DecodeResult::Decoded;
    // A negative fixint is its code read as a signed byte: 0xe0 is 224 - 256 = -32 and 0xff is -1.
    // A mismatch must report 0 too.
    const std::int64_t value = code <= 0x7f ? code : code >= 0xe0 ? code - 256 : 0;

    // Starting from 99 exposes a decoder that leaves its outputs unset, since even a mismatch must
    // write value 0 and token size 1.
    std::int64_t signedValue = 99;
    int tokenSize = 99;
    EXPECT_EQ(MessagePackPrimitives::TryReadInt64(bytes, signedValue, tokenSize), expected);
    EXPECT_EQ(signedValue, value);
    EXPECT_EQ(tokenSize, size == 0 ? 1 : size);

    std::uint64_t unsignedValue = 99;
    tokenSize = 99;
    // A negative fixint makes the unsigned decoder throw, so no outputs are checked. The int 8 to
    // int 64 codes skip this branch because their zero payload is not negative.
    if (code >= 0xe0) {
      EXPECT_THROW(MessagePackPrimitives::TryReadUInt64(bytes, unsignedValue, tokenSize), OverflowException);
      continue;
    }
    EXPECT_EQ(MessagePackPrimitives::TryReadUInt64(bytes, unsignedValue, tokenSize), expected);
    EXPECT_EQ(unsignedValue, static_cast<std::uint64_t>(value));
    EXPECT_EQ(tokenSize, size == 0 ? 1 : size);
  }
}

// A cut token reports the size it needs, even where its value, once whole,
// would not fit.
TEST(IntegerRead, PrimitivesOnShortOrEmptyBytes) {
  struct Row {
    ByteVector bytes;
    DecodeResult result;
    // The whole size that the code announces, code byte included; 1 for empty input, which has no
    // code to tell.
    int tokenSize;
  };
  const Row kRows[] = {
      {{}, DecodeResult::BufferEmpty, 1},
      {{0xcc}, DecodeResult::BufferTooShort, 2},
      {{0xcd, 0x01}, DecodeResult::BufferTooShort, 3},
      {{0xce, 0xff, 0xff, 0xff}, DecodeResult::BufferTooShort, 5},
      {{0xcf, 0xff, 0xff}, DecodeResult::BufferTooShort, 9},
      {{0xd0}, DecodeResult::BufferTooShort, 2},
      {{0xd1, 0x80}, DecodeResult::BufferTooShort, 3},
      {{0xd2}, DecodeResult::BufferTooShort, 5},
      {{0xd3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, DecodeResult::BufferTooShort, 9},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(Hex(row.bytes));
    std::int64_t signedValue = 99;
    std::uint64_t unsignedValue = 99;
    std::uint8_t byteValue = 99;
    int tokenSize = 99;
    EXPECT_EQ(MessagePackPrimitives::TryReadInt64(row.bytes, signedValue, tokenSize), row.result);
    EXPECT_EQ(signedValue, 0);
    EXPECT_EQ(tokenSize, row.tokenSize);
    // Reset before each decoder, or the size written by the previous one could satisfy the check
    // below.
    tokenSize = 99;
    EXPECT_EQ(MessagePackPrimitives::TryReadUInt64(row.bytes, unsignedValue, tokenSize), row.result);
    EXPECT_EQ(unsignedValue, 0u);
    EXPECT_EQ(tokenSize, row.tokenSize);
    tokenSize = 99;
    // 0xcd 0x01 already means at least 256, yet the decoder must report the missing byte instead
    // of throwing.
    EXPECT_EQ(MessagePackPrimitives::TryReadByte(row.bytes, byteValue, tokenSize), row.result);
    EXPECT_EQ(byteValue, 0);
    EXPECT_EQ(tokenSize, row.tokenSize);
  }
}

TEST(IntegerRead, ByteDecoderChecksTheRangeAfterDecoding) {
  std::uint8_t value = 0;
  int tokenSize = 0;
  // A five-byte int 32 token holding 254 fits a byte, and its size still counts all five bytes.
  const ByteVector fits = {0xd2, 0x00, 0x00, 0x00, 0xfe};
  EXPECT_EQ(MessagePackPrimitives::TryReadByte(fits, value, tokenSize), DecodeResult::Decoded);
  EXPECT_EQ(value, 0xfe);
  EXPECT_EQ(tokenSize, 5);
  const ByteVector tooLarge = {0xcd, 0x01, 0x00};
  EXPECT_THROW(MessagePackPrimitives::TryReadByte(tooLarge, value, tokenSize), OverflowException);
  // A mismatch must clear the output, so that a value from an earlier call cannot pass for this
  // one's.
  const ByteVector mismatch = {0xc2};
  EXPECT_EQ(MessagePackPrimitives::TryReadByte(mismatch, value, tokenSize), DecodeResult::CodeMismatch);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(tokenSize, 1);
}

}  // namespace
}  // namespace wirepeek::testing
