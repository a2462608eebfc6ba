#pragma once

#include <cstdint>

#include "msgpack/message_pack_reader.h"
#include "walk/data_type.h"
#include "walk/message_head.h"
#include "walk/rtt_date.h"
#include "walk/token_role.h"
#include "walk/value_walk.h"
#include "walk/walk_error.h"

namespace wirepeek {

// A message's value by its data type code: the typed scalars of an update,
// the time of an RTT message, and the raw and array values that the generic
// walk prints.
template <typename Renderer>
class TypedValue {
 public:
  TypedValue(Renderer& out, ValueWalk<Renderer>& values) : out_(out), values_(values) {}

  // False when the message loop must stop.
  bool WriteTypedValue(MessagePackReader& reader, const MessageHead& head) {
    const bool rtt = head.Rtt();
    const std::uint8_t code = head.dataType;
    const std::int32_t start = TokenReports::Start<Renderer>(reader);
    switch (static_cast<DataType>(code)) {
      case DataType::Boolean: {
        const bool value = reader.ReadBoolean();
        reportValue(reader, start);
        if (rtt) return notATime(reader, code, value, {});
        out_.TypedBoolean(value);
        return true;
      }
      case DataType::Float64: {
        const double value = reader.ReadDouble();
        reportValue(reader, start);
        if (rtt) return writeRttDate(value, RttDate::MillisecondsFromFloat64(value));
        out_.TypedFloat64(value);
        return true;
      }
      case DataType::Int: {
        const std::int64_t value = reader.ReadInt64();
        reportValue(reader, start);
        if (rtt) return writeRttDate(value, RttDate::MillisecondsFromInt64(value));
        out_.TypedInt64(value);
        return true;
      }
      case DataType::Float32: {
        const float value = reader.ReadSingle();
        reportValue(reader, start);
        if (rtt) return writeRttDate(value, RttDate::MillisecondsFromFloat32(value));
        out_.TypedFloat32(value);
        return true;
      }
      case DataType::Str: {
        Bytes value;
        if (!reader.TryReadStringSpan(value)) {
          out_.Error(WalkError::Unexpected(reader.PeekType(), WalkError::Context::String, reader.Offset()));
          return false;
        }
        reportValue(reader, start);
        if (rtt) return notATime(reader, code, false, value);
        out_.TypedString(value);
        return true;
      }
      case DataType::Raw: {
        // Checked before the read so that the error names the nil's own offset.
        if (!reader.AtEnd() && reader.PeekType() == MessagePackType::Nil) {
          out_.Error(
              WalkError::Unexpected(MessagePackType::Nil, WalkError::Context::Binary, reader.Offset()));
          return false;
        }
        MessagePackReader payload(*reader.ReadBytes());
        TokenReports::Read(out_, reader, start, {TokenRole::Kind::RawPayload});
        writePayload(payload);
        return true;
      }
      case DataType::BooleanArray:
      case DataType::Float64Array:
      case DataType::IntArray:
      case DataType::Float32Array:
      case DataType::StrArray:
        if (rtt) return notATime(reader, code, false, {});
        values_.WriteValue(reader, 0);
        return true;
    }
    out_.Error(WalkError::InvalidType(code, reader.Offset()));
    return false;
  }

 private:
  void reportValue(const MessagePackReader& reader, std::int32_t start) {
    TokenReports::Read(out_, reader, start, {TokenRole::Kind::Value});
  }

  // The payload's first value; the rest of its bytes nobody reads.
  void writePayload(MessagePackReader& payload) {
    if constexpr (HearsTokens<Renderer>) {
      try {
        values_.WriteValue(payload, 0);
      } catch (...) {
        // The error line names the frame's offset; this is the inner one.
        out_.PayloadFailure(payload.Offset());
        throw;
      }
      if (!payload.AtEnd()) out_.PayloadNotRead(payload.Offset(), payload.Remaining());
    } else {
      values_.WriteValue(payload, 0);
    }
  }

  // An RTT message whose value is of a type no time has; always stops the loop.
  bool notATime(const MessagePackReader& reader, std::uint8_t code, bool flag, Bytes text) {
    out_.Error(WalkError::NotATime(code, flag, text, reader.Offset()));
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
