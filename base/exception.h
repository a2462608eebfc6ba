#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace wirepeek {

// What a raised failure was. The walk reports these as data; each renderer
// phrases its own line from them.
enum class FailureKind : std::uint8_t {
  InvalidCode,     // a format code the read does not accept; `Code` holds it
  EndOfStream,     // a read past the end of the bytes
  Overflow,        // a value that does not fit the type read
  Unreachable,     // a state the reads rule out
  DateOutOfRange,  // an RTT time outside years 1 to 9999
};

// The base of every failure a read or a value conversion raises: what the
// message loop catches and turns into an error line. `Message` is the
// failure's own sentence, for whoever catches it elsewhere.
class Exception : public std::exception {
 public:
  Exception(FailureKind kind, std::string message, std::uint8_t code = 0)
      : kind_(kind), code_(code), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  FailureKind Kind() const noexcept { return kind_; }
  std::uint8_t Code() const noexcept { return code_; }

 private:
  FailureKind kind_;
  std::uint8_t code_;
  std::string message_;
};

}  // namespace wirepeek
