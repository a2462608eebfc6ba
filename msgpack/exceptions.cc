/*
 * Turns read failures into text and raises them as exceptions. AppendReadFailureText holds the
 * wording; Sentence adds the full stop, and each constructor passes the result to the Exception
 * base with its kind. Raise goes from a stored ReadFailure back to the matching Throw function, so
 * a reported failure and a raised one read the same.
 */
#include "msgpack/exceptions.h"

#include <cassert>
#include <string>

#include "msgpack/message_pack_code.h"

namespace wirepeek {

void AppendReadFailureText(FailureKind kind, std::uint8_t code, std::string& out) {
  switch (kind) {
    case FailureKind::InvalidCode:
      out += "Unexpected msgpack code ";
      // to_string widens the byte to int, so the code appears as a decimal number, not a
      // character: 0xc0 gives "Unexpected msgpack code 192 (nil) encountered".
      out += std::to_string(code);
      out += " (";
      out += MessagePackCode::NameByCode[code];
      out += ") encountered";
      return;
    case FailureKind::EndOfStream:
      out += "Attempted to read past the end of the stream";
      return;
    case FailureKind::Overflow:
      out += "Arithmetic operation resulted in an overflow";
      return;
    case FailureKind::Unreachable:
      out += "Presumed unreachable point in code reached";
      return;
    case FailureKind::DateOutOfRange:
      break;
  }
  // Only a kind that is not a read failure gets here; with asserts compiled out, `out` stays as it
  // was.
  assert(false && "not a read failure");
}

namespace {

// A failure's own sentence is its text with a full stop.
std::string Sentence(FailureKind kind, std::uint8_t code = 0) {
  std::string text;
  AppendReadFailureText(kind, code, text);
  text += '.';
  return text;
}

}  // namespace

MessagePackSerializationException::MessagePackSerializationException(std::uint8_t code)
    : Exception(FailureKind::InvalidCode, Sentence(FailureKind::InvalidCode, code), code) {}
EndOfStreamException::EndOfStreamException()
    : Exception(FailureKind::EndOfStream, Sentence(FailureKind::EndOfStream)) {}
OverflowException::OverflowException() : Exception(FailureKind::Overflow, Sentence(FailureKind::Overflow)) {}
UnreachableException::UnreachableException()
    : Exception(FailureKind::Unreachable, Sentence(FailureKind::Unreachable)) {}

void ThrowInvalidCode(std::uint8_t code) { throw MessagePackSerializationException(code); }

void ThrowNotEnoughBytesException() { throw EndOfStreamException(); }

void ThrowOverflow() { throw OverflowException(); }

void ThrowUnreachable() { throw UnreachableException(); }

// The cases need no break because the Throw functions never return. A kind that no read reports
// ends as Unreachable.
void Raise(ReadFailure failure) {
  switch (failure.kind) {
    case FailureKind::InvalidCode:
      ThrowInvalidCode(failure.code);
    case FailureKind::EndOfStream:
      ThrowNotEnoughBytesException();
    case FailureKind::Overflow:
      ThrowOverflow();
    case FailureKind::Unreachable:
    case FailureKind::DateOutOfRange:
      break;
  }
  ThrowUnreachable();
}

}  // namespace wirepeek
