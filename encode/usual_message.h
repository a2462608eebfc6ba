#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wirepeek {

// The line that --json writes for a message of a scalar code (boolean,
// float64, int, float32, str), read and written in one go: its members in
// --json's order and compact form, a kind that agrees with its topic and
// ticks, a type (if any) that names its code, and a value in its plain form
// (integers and decimals of up to 17 digits, strings without escapes). The
// most common line, it skips the parts, the tokens and their checks: each
// of these holds by the form that it takes. False, nothing written, at any
// other line, which the other reads then take, with their errors.
class UsualMessage {
 public:
  // True with the message appended to `frame` and, when `grouped`, the
  // object's "line" in `group`.
  bool Write(std::string_view line, bool grouped, std::optional<std::int64_t>& group, std::string& frame);

 private:
  // A longer line takes the other reads.
  static constexpr std::size_t kLongest = 1024;
  // Behind the copy of the line, a NUL that every read stops at (a JSON
  // text holds none outside strings, nor a string within), then room for
  // the loads of 16 bytes that may cover it.
  static constexpr std::size_t kRoom = 64;
  std::array<char, kLongest + kRoom> text_{};
  std::array<char, kLongest + kRoom> message_{};
};

}  // namespace wirepeek
