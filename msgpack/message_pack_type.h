#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wirepeek {

// The kind of token a format code starts.
enum class MessagePackType : std::uint8_t {
  Unknown,
  Integer,
  Nil,
  Boolean,
  Float,
  String,
  Binary,
  Array,
  Map,
  Extension,
};

// The name that error messages print after "Unexpected ".
constexpr std::string_view NameOf(MessagePackType type) {
  constexpr std::array<std::string_view, 10> kNames = {
      "Unknown", "Integer", "Nil", "Boolean", "Float", "String", "Binary", "Array", "Map", "Extension",
  };
  return kNames[static_cast<std::size_t>(type)];
}

}  // namespace wirepeek
