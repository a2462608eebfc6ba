#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wirepeek {

// The name of each data type code, as --json writes it; empty for a code
// that is no data type.
constexpr std::string_view DataTypeName(std::uint8_t code) {
  constexpr std::array<std::string_view, 21> kNames = {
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
  return code < kNames.size() ? kNames[code] : std::string_view();
}

}  // namespace wirepeek
