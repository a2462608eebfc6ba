#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "msgpack/big_endian.h"
#include "msgpack/message_pack_type.h"

// What each of the 256 format codes is: its type and its format name.
namespace wirepeek::MessagePackCode {

inline constexpr std::uint8_t Nil = 0xc0;

// A positive or negative fixint: the value is the code.
constexpr bool IsFixInt(std::uint8_t code) { return code <= 0x7f || code >= 0xe0; }
// uint 8, 16, 32 and 64, then int 8, 16, 32 and 64: the low two bits give
// the payload width.
constexpr bool IsFixedWidthInteger(std::uint8_t code) { return code >= 0xcc && code <= 0xd3; }
constexpr std::int32_t FixedWidthTokenSize(std::uint8_t code) { return 1 + (1 << (code & 3)); }
// uint 8, 16, 32 and 64.
constexpr bool IsUnsignedInteger(std::uint8_t code) { return code >= 0xcc && code <= 0xcf; }
// The value of the uint or int 8-64 token at `token`, when at least 8 bytes
// follow its code: one 8-byte load, cut to the token's width and
// sign-extended for the int codes. A uint 64 of 2^63 or more comes out
// negative.
inline std::int64_t LoadFixedWidthInteger(const std::uint8_t* token) {
  const std::uint8_t code = token[0];
  const auto bits = MessagePackPrimitives::LoadBigEndian<std::uint64_t>(token + 1);
  const int shift = 64 - (8 << (code & 3));
  if (code >= 0xd0) return static_cast<std::int64_t>(bits) >> shift;
  return static_cast<std::int64_t>(bits >> shift);
}

namespace detail {

struct CodeRange {
  std::uint8_t first;
  std::uint8_t last;
  std::string_view name;
  MessagePackType type;
};

inline constexpr std::array<CodeRange, 37> kRanges = {{
    {0x00, 0x7f, "positive fixint", MessagePackType::Integer},
    {0x80, 0x8f, "fixmap", MessagePackType::Map},
    {0x90, 0x9f, "fixarray", MessagePackType::Array},
    {0xa0, 0xbf, "fixstr", MessagePackType::String},
    {0xc0, 0xc0, "nil", MessagePackType::Nil},
    {0xc1, 0xc1, "(never used)", MessagePackType::Unknown},
    {0xc2, 0xc2, "false", MessagePackType::Boolean},
    {0xc3, 0xc3, "true", MessagePackType::Boolean},
    {0xc4, 0xc4, "bin 8", MessagePackType::Binary},
    {0xc5, 0xc5, "bin 16", MessagePackType::Binary},
    {0xc6, 0xc6, "bin 32", MessagePackType::Binary},
    {0xc7, 0xc7, "ext 8", MessagePackType::Extension},
    {0xc8, 0xc8, "ext 16", MessagePackType::Extension},
    {0xc9, 0xc9, "ext 32", MessagePackType::Extension},
    {0xca, 0xca, "float 32", MessagePackType::Float},
    {0xcb, 0xcb, "float 64", MessagePackType::Float},
    {0xcc, 0xcc, "uint 8", MessagePackType::Integer},
    {0xcd, 0xcd, "uint 16", MessagePackType::Integer},
    {0xce, 0xce, "uint 32", MessagePackType::Integer},
    {0xcf, 0xcf, "uint 64", MessagePackType::Integer},
    {0xd0, 0xd0, "int 8", MessagePackType::Integer},
    {0xd1, 0xd1, "int 16", MessagePackType::Integer},
    {0xd2, 0xd2, "int 32", MessagePackType::Integer},
    {0xd3, 0xd3, "int 64", MessagePackType::Integer},
    {0xd4, 0xd4, "fixext 1", MessagePackType::Extension},
    {0xd5, 0xd5, "fixext 2", MessagePackType::Extension},
    {0xd6, 0xd6, "fixext 4", MessagePackType::Extension},
    {0xd7, 0xd7, "fixext 8", MessagePackType::Extension},
    {0xd8, 0xd8, "fixext 16", MessagePackType::Extension},
    {0xd9, 0xd9, "str 8", MessagePackType::String},
    {0xda, 0xda, "str 16", MessagePackType::String},
    {0xdb, 0xdb, "str 32", MessagePackType::String},
    {0xdc, 0xdc, "array 16", MessagePackType::Array},
    {0xdd, 0xdd, "array 32", MessagePackType::Array},
    {0xde, 0xde, "map 16", MessagePackType::Map},
    {0xdf, 0xdf, "map 32", MessagePackType::Map},
    {0xe0, 0xff, "negative fixint", MessagePackType::Integer},
}};

template <typename Entry, typename Field>
constexpr std::array<Entry, 256> Expand(Field field) {
  std::array<Entry, 256> table{};
  for (const CodeRange& range : kRanges) {
    for (int code = range.first; code <= range.last; ++code) {
      table[static_cast<std::size_t>(code)] = field(range);
    }
  }
  return table;
}

}  // namespace detail

inline constexpr std::array<MessagePackType, 256> TypeByCode =
    detail::Expand<MessagePackType>([](const detail::CodeRange& r) { return r.type; });

inline constexpr std::array<std::string_view, 256> NameByCode =
    detail::Expand<std::string_view>([](const detail::CodeRange& r) { return r.name; });

}  // namespace wirepeek::MessagePackCode
