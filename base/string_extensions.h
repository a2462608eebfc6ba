#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"

namespace wirepeek {

// Byte and text helpers. Bytes and characters map one to one: character k
// has the code of byte k. No UTF-8 decoding happens anywhere.
struct StringExtensions {
  static std::string_view AsCharacters(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  // To a sink, which shows packet bytes the way its device needs.
  template <typename Sink>
  static void Write(Bytes bytes, Sink& writer) {
    writer.WriteData(AsCharacters(bytes));
  }
};

}  // namespace wirepeek
