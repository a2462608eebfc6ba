#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace wirepeek {

// MessagePack tokens in their shortest forms, appended to a byte string:
// non-negative integers in the unsigned forms and negative ones in the
// signed forms, each in the fewest bytes; strings as str, bytes as bin.
class MessagePackWriter {
 public:
  // The longest string, binary or container count a header can hold.
  static constexpr std::uint64_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

  explicit MessagePackWriter(std::string& out) : out_(out) {}

  void Nil() { Byte(0xc0); }
  void Boolean(bool value) { Byte(value ? 0xc3 : 0xc2); }
  void Integer(std::int64_t value) { Formed(value, PutInteger); }
  void Unsigned(std::uint64_t value) { Formed(value, PutUnsigned); }

  // The most bytes that an integer's form takes.
  static constexpr std::size_t kLongestInteger = 9;
  // The forms of Integer() and Unsigned() (and of the floats and the
  // string header below), written at `out`, which has room for
  // kLongestInteger bytes: their sizes. For a caller that joins several
  // forms before it appends them in one go.
  static std::size_t PutInteger(std::int64_t value, char* out) {
    if (value >= 0) return PutUnsigned(static_cast<std::uint64_t>(value), out);
    const auto bits = static_cast<std::uint64_t>(value);
    if (value >= -32) return PutFixed(static_cast<std::uint8_t>(bits), 0, 0, out);
    if (value >= std::numeric_limits<std::int8_t>::min()) return PutFixed(0xd0, bits, 1, out);
    if (value >= std::numeric_limits<std::int16_t>::min()) return PutFixed(0xd1, bits, 2, out);
    if (value >= std::numeric_limits<std::int32_t>::min()) return PutFixed(0xd2, bits, 4, out);
    return PutFixed(0xd3, bits, 8, out);
  }
  static std::size_t PutUnsigned(std::uint64_t value, char* out) {
    if (value < 0x80) return PutFixed(static_cast<std::uint8_t>(value), 0, 0, out);
    if (value <= 0xff) return PutFixed(0xcc, value, 1, out);
    if (value <= 0xffff) return PutFixed(0xcd, value, 2, out);
    if (value <= 0xffffffff) return PutFixed(0xce, value, 4, out);
    return PutFixed(0xcf, value, 8, out);
  }
  static std::size_t PutFloat32(float value, char* out) {
    return PutFixed(0xca, std::bit_cast<std::uint32_t>(value), 4, out);
  }
  static std::size_t PutFloat64(double value, char* out) {
    return PutFixed(0xcb, std::bit_cast<std::uint64_t>(value), 8, out);
  }
  // The header of String() for `length` bytes, in the same room.
  // REQUIRES: length <= kMaxLength
  static std::size_t PutStringHeader(std::uint64_t length, char* out) {
    assert(length <= kMaxLength);
    if (length < 32) return PutFixed(static_cast<std::uint8_t>(0xa0 | length), 0, 0, out);
    if (length <= 0xff) return PutFixed(0xd9, length, 1, out);
    if (length <= 0xffff) return PutFixed(0xda, length, 2, out);
    return PutFixed(0xdb, length, 4, out);
  }
  // Bytes already formed, such as by the two above.
  void Formed(std::string_view bytes) { out_.append(bytes); }

  void Float32(float value) { Fixed(0xca, std::bit_cast<std::uint32_t>(value), 4); }
  void Float64(double value) { Fixed(0xcb, std::bit_cast<std::uint64_t>(value), 8); }
  // REQUIRES: bytes.size() <= kMaxLength, as for Binary and the headers.
  void String(std::string_view bytes) {
    const std::uint64_t length = bytes.size();
    if (length < 32) {
      Byte(static_cast<std::uint8_t>(0xa0 | length));
    } else {
      Length(0xd9, length);
    }
    out_.append(bytes);
  }
  void Binary(Bytes bytes) {
    Length(0xc4, bytes.size());
    out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void ArrayHeader(std::uint64_t count) { Header(0x90, 0xdc, count); }
  void MapHeader(std::uint64_t count) { Header(0x80, 0xde, count); }
  // A format code alone, such as one that no reader accepts.
  void Byte(std::uint8_t code) { out_.push_back(static_cast<char>(code)); }

 private:
  // `code` followed by the low `width` (1, 2, 4 or 8) bytes of `bits`,
  // high byte first. The code and the bytes go in apart: one copy of both
  // from one buffer would load across two stores, which stalls.
  void Fixed(std::uint8_t code, std::uint64_t bits, int width) {
    Byte(code);
    const std::uint64_t high = bits << (64 - 8 * width);
    const std::uint64_t highFirst =
        std::endian::native == std::endian::little ? __builtin_bswap64(high) : high;
    char bytes[8];
    std::memcpy(bytes, &highFirst, sizeof bytes);
    out_.append(bytes, static_cast<std::size_t>(width));
  }
  // The 8-, 16- and 32-bit length forms that start at `code`.
  void Length(std::uint8_t code, std::uint64_t length) {
    assert(length <= kMaxLength);
    if (length <= 0xff) return Fixed(code, length, 1);
    if (length <= 0xffff) return Fixed(static_cast<std::uint8_t>(code + 1), length, 2);
    Fixed(static_cast<std::uint8_t>(code + 2), length, 4);
  }
  // A fix form for up to 15, then the 16- and 32-bit forms from `code`.
  void Header(std::uint8_t fix, std::uint8_t code, std::uint64_t count) {
    assert(count <= kMaxLength);
    if (count < 16) return Byte(static_cast<std::uint8_t>(fix | count));
    if (count <= 0xffff) return Fixed(code, count, 2);
    Fixed(static_cast<std::uint8_t>(code + 1), count, 4);
  }

  // `code` and the low `width` (0, 1, 2, 4 or 8) bytes of `bits`, high
  // byte first, at `out` (room for 9 bytes): their size. All eight bytes
  // are stored, a fixed size that needs no loop.
  static std::size_t PutFixed(std::uint8_t code, std::uint64_t bits, int width, char* out) {
    out[0] = static_cast<char>(code);
    const std::uint64_t high = width == 0 ? 0 : bits << (64 - 8 * width);
    const std::uint64_t highFirst =
        std::endian::native == std::endian::little ? __builtin_bswap64(high) : high;
    std::memcpy(out + 1, &highFirst, sizeof highFirst);
    return 1 + static_cast<std::size_t>(width);
  }
  template <typename Value>
  void Formed(Value value, std::size_t (*put)(Value, char*)) {
    char bytes[kLongestInteger];
    out_.append(bytes, put(value, bytes));
  }

  std::string& out_;
};

}  // namespace wirepeek
