#pragma once

#include <cstdint>
#include <string>

#include "base/exception.h"

namespace wirepeek {

// A format code that the read does not accept.
class MessagePackSerializationException : public Exception {
 public:
  explicit MessagePackSerializationException(std::uint8_t code);
};

class EndOfStreamException : public Exception {
 public:
  EndOfStreamException();
};

class OverflowException : public Exception {
 public:
  OverflowException();
};

class UnreachableException : public Exception {
 public:
  UnreachableException();
};

// What a read that reports its failure instead of raising it would have
// raised: the kind, and for InvalidCode the code.
struct ReadFailure {
  FailureKind kind;
  std::uint8_t code = 0;
};

// The text of a read failure of `kind` (any but DateOutOfRange), without the
// full stop of its sentence: what an error line shows.
void AppendReadFailureText(FailureKind kind, std::uint8_t code, std::string& out);

// Raisers kept out of line so that the read fast paths stay small.
[[noreturn]] void ThrowInvalidCode(std::uint8_t code);
[[noreturn]] void ThrowNotEnoughBytesException();
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowUnreachable();
[[noreturn]] void Raise(ReadFailure failure);

}  // namespace wirepeek
