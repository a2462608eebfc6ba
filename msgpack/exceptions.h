#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace wirepeek {

// The base of every failure a read or a value conversion raises.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// A format code that the read does not accept.
class MessagePackSerializationException : public Exception {
 public:
  using Exception::Exception;
};

class EndOfStreamException : public Exception {
 public:
  EndOfStreamException() : Exception("Attempted to read past the end of the stream.") {}
};

class OverflowException : public Exception {
 public:
  OverflowException() : Exception("Arithmetic operation resulted in an overflow.") {}
};

class UnreachableException : public Exception {
 public:
  UnreachableException() : Exception("Presumed unreachable point in code reached.") {}
};

// Raisers kept out of line so that the read fast paths stay small.
[[noreturn]] void ThrowInvalidCode(std::uint8_t code);
[[noreturn]] void ThrowNotEnoughBytesException();
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowUnreachable();

}  // namespace wirepeek
