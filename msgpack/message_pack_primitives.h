/*
 * Decodes the token at the start of a span without keeping any state or moving a cursor; the
 * caller advances by the token size once the result is Decoded. Integers go through the per-code
 * tables, and the four length headers share one template driven by a set of codes. Floats accept
 * both stored widths and fall back to the integer decoders for integer codes. Except for values
 * that raise Overflow, each path sets the value and token size, with a value of 0 on failure.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "msgpack/big_endian.h"
#include "msgpack/decode_result.h"
#include "msgpack/exceptions.h"
#include "msgpack/integer_decoders.h"

// Pure token decoders over the unread bytes. Each returns a DecodeResult with
// the value and the token size: the code plus its fixed payload, in bytes.
namespace wirepeek::MessagePackPrimitives {

namespace detail {

// Which codes start a length header: an optional fix range whose low bits
// hold the length, and codes with an 8-, 16- and 32-bit big-endian length.
// A code of 0 means the header has no such form.
struct LengthHeaderCodes {
  std::uint8_t fixFirst;
  std::uint8_t fixLast;
  std::uint8_t fixMask;
  std::uint8_t code8;
  std::uint8_t code16;
  std::uint8_t code32;
};

// Needs a non-empty source, since it skips the code byte. Only the length field is checked, not
// the body it announces: 0xd9 0x05 gives length 5 and token size 2 even if no string bytes follow.
template <typename Payload>
DecodeResult ReadLength(Bytes source, std::uint32_t& length, int& tokenSize) {
  tokenSize = 1 + static_cast<int>(sizeof(Payload));
  Payload payload;
  if (!TryReadBigEndian(source.subspan(1), payload)) {
    length = 0;
    return DecodeResult::BufferTooShort;
  }
  length = payload;
  return DecodeResult::Decoded;
}

template <LengthHeaderCodes Codes>
DecodeResult TryReadLengthHeader(Bytes source, std::uint32_t& length, int& tokenSize) {
  tokenSize = 1;
  length = 0;
  if (source.empty()) return DecodeResult::BufferEmpty;
  const std::uint8_t code = source[0];
  // The mask test switches the range off for binaries, whose fix fields are all 0; without it the
  // code 0x00 would pass as a binary of length 0.
  if (Codes.fixMask != 0 && code >= Codes.fixFirst && code <= Codes.fixLast) {
    length = code & Codes.fixMask;
    return DecodeResult::Decoded;
  }
  // Arrays and maps have no 8-bit form and hold 0 here, so the guard keeps a 0x00 byte from
  // matching. The wider codes need no guard because every set below fills them in.
  if (Codes.code8 != 0 && code == Codes.code8) return ReadLength<std::uint8_t>(source, length, tokenSize);
  if (code == Codes.code16) return ReadLength<std::uint16_t>(source, length, tokenSize);
  if (code == Codes.code32) return ReadLength<std::uint32_t>(source, length, tokenSize);
  return DecodeResult::CodeMismatch;
}

// Unsigned values of 2^63 and more go through the negative signed value and
// then add 2^64, which rounds differently from a direct conversion.
inline double UnsignedToDouble(std::uint64_t value) {
  if (value < (std::uint64_t{1} << 63)) return static_cast<double>(static_cast<std::int64_t>(value));
  // The cast wraps the value to itself minus 2^64, and the addition undoes that: 2^63 becomes
  // -2^63, then 2^63 again.
  return static_cast<double>(static_cast<std::int64_t>(value)) + 18446744073709551616.0;
}

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "narrowing relies on IEEE 754 round-to-nearest with overflow to infinity");

template <typename Float, typename Bits, typename Stored>
DecodeResult ReadStoredFloat(Bytes source, Float& value, int& tokenSize) {
  tokenSize = 1 + static_cast<int>(sizeof(Bits));
  Bits bits;
  if (!TryReadBigEndian(source.subspan(1), bits)) {
    value = 0;
    return DecodeResult::BufferTooShort;
  }
  // Reading a float 64 into a float narrows here: 1e300 becomes infinity and raises nothing.
  value = static_cast<Float>(std::bit_cast<Stored>(bits));
  return DecodeResult::Decoded;
}

// The mask keeps the length bits of a fix code: 0x93 & 0x0f is 3 elements, while a string's 0xa5 &
// 0x1f is 5 bytes.
inline constexpr LengthHeaderCodes kArrayCodes = {0x90, 0x9f, 0x0f, 0, 0xdc, 0xdd};
inline constexpr LengthHeaderCodes kMapCodes = {0x80, 0x8f, 0x0f, 0, 0xde, 0xdf};
inline constexpr LengthHeaderCodes kStringCodes = {0xa0, 0xbf, 0x1f, 0xd9, 0xda, 0xdb};
inline constexpr LengthHeaderCodes kBinCodes = {0, 0, 0, 0xc4, 0xc5, 0xc6};

}  // namespace detail

// The empty check must come first, as the table lookup reads byte 0. A byte cannot index outside
// the 256 entries.
inline DecodeResult TryReadInt64(Bytes source, std::int64_t& value, int& tokenSize) {
  if (source.empty()) {
    tokenSize = 1;
    value = 0;
    return DecodeResult::BufferEmpty;
  }
  return Decoders::SignedDecoderTable[source[0]](source, value, tokenSize);
}

inline DecodeResult TryReadUInt64(Bytes source, std::uint64_t& value, int& tokenSize) {
  if (source.empty()) {
    tokenSize = 1;
    value = 0;
    return DecodeResult::BufferEmpty;
  }
  return Decoders::UnsignedDecoderTable[source[0]](source, value, tokenSize);
}

inline DecodeResult TryReadByte(Bytes source, std::uint8_t& value, int& tokenSize) {
  std::uint64_t wide;
  const DecodeResult result = TryReadUInt64(source, wide, tokenSize);
  // A failed read leaves `wide` at 0, so it passes this test and its result reaches the caller.
  // The value decides, not the token's width: a uint 16 holding 7 is accepted, one holding 256
  // raises.
  if (wide > 0xff) ThrowOverflow();
  value = static_cast<std::uint8_t>(wide);
  return result;
}

// The count may be anything up to 2^32 - 1; a caller that stores it signed has to check the range
// itself.
inline DecodeResult TryReadArrayHeader(Bytes source, std::uint32_t& count, int& tokenSize) {
  return detail::TryReadLengthHeader<detail::kArrayCodes>(source, count, tokenSize);
}

inline DecodeResult TryReadMapHeader(Bytes source, std::uint32_t& count, int& tokenSize) {
  return detail::TryReadLengthHeader<detail::kMapCodes>(source, count, tokenSize);
}

inline DecodeResult TryReadStringHeader(Bytes source, std::uint32_t& length, int& tokenSize) {
  return detail::TryReadLengthHeader<detail::kStringCodes>(source, length, tokenSize);
}

inline DecodeResult TryReadBinHeader(Bytes source, std::uint32_t& length, int& tokenSize) {
  return detail::TryReadLengthHeader<detail::kBinCodes>(source, length, tokenSize);
}

// A float token, or any integer converted to `Float`: signed codes directly
// to the nearest value, unsigned codes through UnsignedToDouble.
template <typename Float>
DecodeResult TryReadFloat(Bytes source, Float& value, int& tokenSize) {
  tokenSize = 1;
  value = 0;
  if (source.empty()) return DecodeResult::BufferEmpty;
  const std::uint8_t code = source[0];
  if (code == 0xca) return detail::ReadStoredFloat<Float, std::uint32_t, float>(source, value, tokenSize);
  if (code == 0xcb) return detail::ReadStoredFloat<Float, std::uint64_t, double>(source, value, tokenSize);
  // Negative fixints and int 8 to 64 all fit int64, so this branch never raises Overflow. A
  // cut-off payload yields 0 with BufferTooShort.
  if (code >= 0xe0 || (code >= 0xd0 && code <= 0xd3)) {
    std::int64_t integer;
    const DecodeResult result = TryReadInt64(source, integer, tokenSize);
    value = static_cast<Float>(integer);
    return result;
  }
  if (code <= 0x7f || (code >= 0xcc && code <= 0xcf)) {
    std::uint64_t integer;
    const DecodeResult result = TryReadUInt64(source, integer, tokenSize);
    // Even a float result passes through double first, so a large value may be rounded more than
    // once.
    value = static_cast<Float>(detail::UnsignedToDouble(integer));
    return result;
  }
  return DecodeResult::CodeMismatch;
}

inline DecodeResult TryReadSingle(Bytes source, float& value, int& tokenSize) {
  return TryReadFloat<float>(source, value, tokenSize);
}

inline DecodeResult TryReadDouble(Bytes source, double& value, int& tokenSize) {
  return TryReadFloat<double>(source, value, tokenSize);
}

}  // namespace wirepeek::MessagePackPrimitives
