#include "msgpack/exceptions.h"

#include <string>

#include "msgpack/message_pack_code.h"

namespace wirepeek {

void ThrowInvalidCode(std::uint8_t code) {
  std::string message = "Unexpected msgpack code ";
  message += std::to_string(code);
  message += " (";
  message += MessagePackCode::NameByCode[code];
  message += ") encountered.";
  throw MessagePackSerializationException(std::move(message));
}

void ThrowNotEnoughBytesException() { throw EndOfStreamException(); }

void ThrowOverflow() { throw OverflowException(); }

void ThrowUnreachable() { throw UnreachableException(); }

}  // namespace wirepeek
