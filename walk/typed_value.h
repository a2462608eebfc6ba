#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/string_extensions.h"
#include "msgpack/message_pack_reader.h"
#include "text/text_forms.h"
#include "walk/message_head.h"
#include "walk/parse_error.h"
#include "walk/rtt_date.h"
#include "walk/token_role.h"
#include "walk/value_walk.h"

namespace wirepeek {

// A message's value by its data type code: the typed scalars of an update,
// the time of an RTT message, and the raw and array values that the generic
// walk prints.
template <typename Renderer>
class TypedValue {
 public:
  TypedValue(Renderer& out, ValueWalk<Renderer>& values) : out_(out), values_(values) {}

  // False when the message loop must stop.
  bool writeTypedValue(MessagePackReader& reader, const MessageHead& head) {
    const bool rtt = head.Rtt();
    const std::int32_t start = TokenReports::Start<Renderer>(reader);
    switch (head.dataType) {
      case 0: {
        const bool value = reader.ReadBoolean();
        reportValue(reader, start);
        if (rtt) return expectedRttTimestamp(reader, TextForms::BooleanText(value));
        out_.TypedBoolean(value);
        return true;
      }
      case 1: {
        const double value = reader.ReadDouble();
        reportValue(reader, start);
        if (rtt) return writeRttDate(value, RttDate::MillisecondsFromFloat64(value));
        out_.TypedFloat64(value);
        return true;
      }
      case 2: {
        const std::int64_t value = reader.ReadInt64();
        reportValue(reader, start);
        if (rtt) return writeRttDate(value, RttDate::MillisecondsFromInt64(value));
        out_.TypedInt64(value);
        return true;
      }
      case 3: {
        const float value = reader.ReadSingle();
        reportValue(reader, start);
        if (rtt) return writeRttDate(value, RttDate::MillisecondsFromFloat32(value));
        out_.TypedFloat32(value);
        return true;
      }
      case 4: {
        Bytes value;
        if (!reader.TryReadStringSpan(value)) {
          ParseError::reportUnexpected(reader, out_, " while reading string");
          return false;
        }
        reportValue(reader, start);
        if (rtt) {
          std::string quoted = "'";
          StringExtensions::Write(value, quoted);
          quoted += '\'';
          return expectedRttTimestamp(reader, quoted);
        }
        out_.TypedString(value);
        return true;
      }
      case 5: {
        // Checked before the read so that the error names the nil's own offset.
        if (!reader.AtEnd() && reader.PeekType() == MessagePackType::Nil) {
          ParseError::reportUnexpected(reader, out_, " while reading bin array");
          return false;
        }
        MessagePackReader payload(*reader.ReadBytes());
        TokenReports::Read(out_, reader, start, {TokenRole::Kind::RawPayload});
        writePayload(payload);
        return true;
      }
      case 16:
      case 17:
      case 18:
      case 19:
      case 20:
        if (rtt) return expectedRttTimestamp(reader, kArrayTypeNames[head.dataType - kFirstArrayType]);
        values_.writeValue(reader, 0);
        return true;
      default:
        ParseError::parseError(reader, out_, "Invalid data type '" + std::to_string(head.dataType) + "'");
        return false;
    }
  }

 private:
  static constexpr std::uint8_t kFirstArrayType = 16;
  // The names of data type codes 16 to 20, shown only when an RTT message has one.
  static constexpr std::array<std::string_view, 5> kArrayTypeNames = {
      "bool array", "float64 array", "int array", "float32 array", "str array",
  };

  void reportValue(const MessagePackReader& reader, std::int32_t start) {
    TokenReports::Read(out_, reader, start, {TokenRole::Kind::Value});
  }

  // The payload's first value; the rest of its bytes nobody reads.
  void writePayload(MessagePackReader& payload) {
    if constexpr (HearsTokens<Renderer>) {
      try {
        values_.writeValue(payload, 0);
      } catch (...) {
        // The error line names the frame's offset; this is the inner one.
        out_.PayloadFailure(payload.Offset());
        throw;
      }
      if (!payload.AtEnd()) out_.PayloadNotRead(payload.Offset(), payload.Remaining());
    } else {
      values_.writeValue(payload, 0);
    }
  }

  // An RTT message whose value is of a type no time has; always stops the loop.
  bool expectedRttTimestamp(const MessagePackReader& reader, std::string_view got) {
    ParseError::parseError(reader, out_, std::string("Expected RTT timestamp, got ").append(got));
    return false;
  }

  // The range failure is raised before anything of the date is printed.
  template <typename Value>
  bool writeRttDate(Value value, std::int64_t milliseconds) {
    out_.RttDate(value, RttDate::CheckRange(milliseconds));
    return true;
  }

  Renderer& out_;
  ValueWalk<Renderer>& values_;
};

}  // namespace wirepeek
