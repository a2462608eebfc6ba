#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wirepeek {

// A message's data type code: which value it carries and how it is read.
// Codes 6 to 15 and 21 to 255 are no data type.
enum class DataType : std::uint8_t {
  Boolean = 0,
  Float64 = 1,
  Int = 2,
  Float32 = 3,
  Str = 4,
  Raw = 5,
  BooleanArray = 16,
  Float64Array = 17,
  IntArray = 18,
  Float32Array = 19,
  StrArray = 20,
};

// Topic -1 carries round-trip-time messages.
inline constexpr std::int64_t kRttTopic = -1;

namespace DataTypes {

inline constexpr std::array<std::string_view, 21> kNames = {
    "boolean",    "float64",
    "int",        "float32",
    "str",        "raw",
    "",           "",
    "",           "",
    "",           "",
    "",           "",
    "",           "",
    "bool array", "float64 array",
    "int array",  "float32 array",
    "str array",
};

// The name that help, JSON and every renderer use; empty for a code that is
// no data type.
constexpr std::string_view NameOf(std::uint8_t code) {
  return code < kNames.size() ? kNames[code] : std::string_view();
}
constexpr bool IsDataType(std::uint8_t code) { return !NameOf(code).empty(); }
// The array codes, whose value the generic walk prints element by element.
constexpr bool IsArray(std::uint8_t code) {
  return code >= static_cast<std::uint8_t>(DataType::BooleanArray) &&
         code <= static_cast<std::uint8_t>(DataType::StrArray);
}

}  // namespace DataTypes

}  // namespace wirepeek
