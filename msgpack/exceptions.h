#pragma once

#include <cstdint>

#include "base/exception.h"

namespace wirepeek {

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
