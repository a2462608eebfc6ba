/*
 * Builds an error's wording by appending to the caller's string, so whatever `out` already holds
 * stays in front. The error's kind decides which of its other fields are read; the rest are only
 * placeholders. The offset is never written here, so a caller that wants it must add it.
 */
#include "walk/walk_error.h"

#include <string>
#include <string_view>

#include "msgpack/exceptions.h"
#include "text/text_forms.h"
#include "walk/data_type.h"
#include "walk/rtt_date.h"

namespace wirepeek {

namespace {

// Each non-empty text opens with a space, as it is joined straight onto the token's name.
constexpr std::string_view ContextText(WalkError::Context context) {
  switch (context) {
    case WalkError::Context::MessageArray:
      return "";
    case WalkError::Context::String:
      return " while reading string";
    case WalkError::Context::Binary:
      return " while reading bin array";
    case WalkError::Context::Map:
      return " while reading map";
    case WalkError::Context::Array:
      return " while reading array";
    case WalkError::Context::Key:
      return " while reading key";
  }
  return "";
}

}  // namespace

void AppendMessage(const WalkError& error, std::string& out) {
  switch (error.kind) {
    case WalkError::Kind::Raised:
      if (error.failure == FailureKind::DateOutOfRange) {
        out += RttDate::OutOfRangeText();
      } else {
        AppendReadFailureText(error.failure, error.code, out);
      }
      return;
    case WalkError::Kind::UnexpectedToken:
      out += "Unexpected ";
      out += NameOf(error.token);
      out += ContextText(error.context);
      return;
    case WalkError::Kind::WrongMessageLength:
      out += "Expected array of length 4, got ";
      out += std::to_string(error.count);
      return;
    case WalkError::Kind::InvalidDataType:
      out += "Invalid data type '";
      // `std::to_string` takes the byte as a number: code 200 gives '200', where appending it
      // directly would add one raw character.
      out += std::to_string(error.code);
      out += '\'';
      return;
    case WalkError::Kind::ExpectedRttTimestamp:
      out += "Expected RTT timestamp, got ";
      if (error.code == static_cast<std::uint8_t>(DataType::Boolean)) {
        out += TextForms::BooleanText(error.flag);
      } else if (error.code == static_cast<std::uint8_t>(DataType::Str)) {
        out += '\'';
        // The explicit size keeps any zero bytes inside the string.
        out.append(reinterpret_cast<const char*>(error.text.data()), error.text.size());
        out += '\'';
      } else {
        out += DataTypes::NameOf(error.code);
      }
      return;
  }
}

}  // namespace wirepeek
