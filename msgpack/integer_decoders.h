/*
 * Decodes one integer token by indexing a 256-entry table with its format code and calling the
 * function found there. Two tables share one builder and differ in result type and in how they
 * treat negative fixints. A decoder reports a foreign code or a cut-off payload through its
 * DecodeResult, but raises Overflow when a complete value does not fit the result type.
 */
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "msgpack/big_endian.h"
#include "msgpack/decode_result.h"
#include "msgpack/exceptions.h"

// Stateless per-code integer decoders and the two tables that pick one by
// format code. Each Read gets the unread bytes (never empty; byte 0 is the
// code), sets the token size first and leaves the value 0 unless Decoded.
namespace wirepeek::MessagePackPrimitives::Decoders {

// All decoders share this signature so that one table can hold them, which is why some take a
// source they do not use.
template <typename Result>
using Decoder = DecodeResult (*)(Bytes source, Result& value, int& tokenSize);

template <typename Result>
struct FixIntDecoder {
  // The code is the value: 0x05 gives 5. The builder installs this for 0x00 to 0x7f only, so the
  // value fits either result type.
  static DecodeResult Read(Bytes source, Result& value, int& tokenSize) {
    tokenSize = 1;
    value = source[0];
    return DecodeResult::Decoded;
  }
};

// A code followed by a big-endian `Payload`, which must fit `Result`.
template <typename Result, typename Payload>
struct FixedWidthDecoder {
  static DecodeResult Read(Bytes source, Result& value, int& tokenSize) {
    // Set before the payload is checked, so a cut-off token still reports its full size: a uint 32
    // gives 5 even when only two bytes remain.
    tokenSize = 1 + static_cast<int>(sizeof(Payload));
    Payload payload;
    if (!TryReadBigEndian(source.subspan(1), payload)) {
      value = 0;
      return DecodeResult::BufferTooShort;
    }
    // in_range compares by mathematical value, whatever the signedness of the two types. The bytes
    // 0xd0 0xff hold -1 and raise for an unsigned result; a uint 64 of 2^63 raises for a signed
    // one. The raise leaves `value` unset.
    if (!std::in_range<Result>(payload)) ThrowOverflow();
    value = static_cast<Result>(payload);
    return DecodeResult::Decoded;
  }
};

// Fills the entries of codes that are not integers, so a lookup yields a callable function for
// every byte.
template <typename Result>
struct InvalidDecoder {
  static DecodeResult Read(Bytes /*source*/, Result& value, int& tokenSize) {
    tokenSize = 1;
    value = 0;
    return DecodeResult::CodeMismatch;
  }
};

struct ReadInt64NegativeFixInt {
  static DecodeResult Read(Bytes source, std::int64_t& value, int& tokenSize) {
    tokenSize = 1;
    // The cast to int8_t reads the code as two's complement before widening: 0xe0 gives -32 and
    // 0xff gives -1. Widening the unsigned byte directly would give 224 and 255.
    value = static_cast<std::int8_t>(source[0]);
    return DecodeResult::Decoded;
  }
};

// A negative fixint never fits an unsigned result.
struct ReadUInt64NegativeFixInt {
  static DecodeResult Read(Bytes /*source*/, std::uint64_t& value, int& tokenSize) {
    tokenSize = 1;
    value = 0;
    ThrowOverflow();
  }
};

using ReadInt64FixInt = FixIntDecoder<std::int64_t>;
using ReadInt64UInt8 = FixedWidthDecoder<std::int64_t, std::uint8_t>;
using ReadInt64UInt16 = FixedWidthDecoder<std::int64_t, std::uint16_t>;
using ReadInt64UInt32 = FixedWidthDecoder<std::int64_t, std::uint32_t>;
using ReadInt64UInt64 = FixedWidthDecoder<std::int64_t, std::uint64_t>;
using ReadInt64Int8 = FixedWidthDecoder<std::int64_t, std::int8_t>;
using ReadInt64Int16 = FixedWidthDecoder<std::int64_t, std::int16_t>;
using ReadInt64Int32 = FixedWidthDecoder<std::int64_t, std::int32_t>;
using ReadInt64Int64 = FixedWidthDecoder<std::int64_t, std::int64_t>;
using ReadInt64Invalid = InvalidDecoder<std::int64_t>;

using ReadUInt64FixInt = FixIntDecoder<std::uint64_t>;
using ReadUInt64UInt8 = FixedWidthDecoder<std::uint64_t, std::uint8_t>;
using ReadUInt64UInt16 = FixedWidthDecoder<std::uint64_t, std::uint16_t>;
using ReadUInt64UInt32 = FixedWidthDecoder<std::uint64_t, std::uint32_t>;
using ReadUInt64UInt64 = FixedWidthDecoder<std::uint64_t, std::uint64_t>;
using ReadUInt64Int8 = FixedWidthDecoder<std::uint64_t, std::int8_t>;
using ReadUInt64Int16 = FixedWidthDecoder<std::uint64_t, std::int16_t>;
using ReadUInt64Int32 = FixedWidthDecoder<std::uint64_t, std::int32_t>;
using ReadUInt64Int64 = FixedWidthDecoder<std::uint64_t, std::int64_t>;
using ReadUInt64Invalid = InvalidDecoder<std::uint64_t>;

// `NegativeFixInt` supplies the one decoder that cannot be shared between the two result types;
// the rest depend only on `Result`.
template <typename Result, typename NegativeFixInt>
constexpr std::array<Decoder<Result>, 256> BuildDecoderTable() {
  std::array<Decoder<Result>, 256> table{};
  // Comes first because the lines below overwrite the integer codes; what they leave, 0x80 to 0xcb
  // and 0xd4 to 0xdf, stays a mismatch.
  table.fill(&InvalidDecoder<Result>::Read);
  table[0xcc] = &FixedWidthDecoder<Result, std::uint8_t>::Read;
  table[0xcd] = &FixedWidthDecoder<Result, std::uint16_t>::Read;
  table[0xce] = &FixedWidthDecoder<Result, std::uint32_t>::Read;
  table[0xcf] = &FixedWidthDecoder<Result, std::uint64_t>::Read;
  table[0xd0] = &FixedWidthDecoder<Result, std::int8_t>::Read;
  table[0xd1] = &FixedWidthDecoder<Result, std::int16_t>::Read;
  table[0xd2] = &FixedWidthDecoder<Result, std::int32_t>::Read;
  table[0xd3] = &FixedWidthDecoder<Result, std::int64_t>::Read;
  // The counter is wider than a byte because an 8-bit one would wrap from 0xff to 0 and the loop
  // would never end.
  for (std::size_t code = 0xe0; code <= 0xff; ++code) table[code] = &NegativeFixInt::Read;
  for (std::size_t code = 0x00; code <= 0x7f; ++code) table[code] = &FixIntDecoder<Result>::Read;
  return table;
}

inline constexpr std::array<Decoder<std::int64_t>, 256> SignedDecoderTable =
    BuildDecoderTable<std::int64_t, ReadInt64NegativeFixInt>();

inline constexpr std::array<Decoder<std::uint64_t>, 256> UnsignedDecoderTable =
    BuildDecoderTable<std::uint64_t, ReadUInt64NegativeFixInt>();

}  // namespace wirepeek::MessagePackPrimitives::Decoders
