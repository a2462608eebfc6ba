/*
 * Prints one value, whose data type code picks how it is read, as topic data or, with `rtt` set,
 * as an RTT date. Scalars are read and printed here; arrays, and the MessagePack packed in a bin,
 * go to writeValue. Under `rtt` the numeric codes 1 to 3 give a date, while booleans, strings and
 * arrays are reported as errors that say what came instead. A false return means that an error has
 * been reported.
 */
#include <array>
#include <string>

#include "app/program.h"
#include "app/rtt_date.h"
#include "app/string_extensions.h"
#include "console/text_forms.h"

namespace wirepeek {

namespace {

constexpr std::uint8_t kFirstArrayType = 16;

// The names of data type codes 16 to 20, shown only when an RTT message has one.
constexpr std::array<std::string_view, 5> kArrayTypeNames = {
    "bool array", "float64 array", "int array", "float32 array", "str array",
};

std::string ExpectedRttTimestamp(std::string_view got) {
  return std::string("Expected RTT timestamp, got ").append(got);
}

}  // namespace

bool Program::writeTypedValue(MessagePackReader& reader, bool rtt, std::uint8_t dataType) {
  switch (dataType) {
    case 0: {
      // Read even when `rtt` rejects it, since the error quotes the value.
      const bool value = reader.ReadBoolean();
      if (rtt) {
        parseError(reader, ExpectedRttTimestamp(TextForms::BooleanText(value)));
        return false;
      }
      writeTopicSet(ConsoleColor::DarkYellow);
      console_.WriteBoolean(value);
      break;
    }
    case 1: {
      const double value = reader.ReadDouble();
      if (rtt) {
        writeRttDate(RttDate::MillisecondsFromFloat64(value));
        // Skips the colour reset at the end, as writeRttDate restores white itself.
        return true;
      }
      writeTopicSet(ConsoleColor::DarkCyan);
      console_.WriteDouble(value);
      break;
    }
    case 2: {
      const std::int64_t value = reader.ReadInt64();
      if (rtt) {
        writeRttDate(RttDate::MillisecondsFromInt64(value));
        return true;
      }
      writeTopicSet(ConsoleColor::DarkCyan);
      console_.WriteInt64(value);
      break;
    }
    case 3: {
      const float value = reader.ReadSingle();
      if (rtt) {
        writeRttDate(RttDate::MillisecondsFromFloat32(value));
        return true;
      }
      writeTopicSet(ConsoleColor::DarkCyan);
      console_.WriteSingle(value);
      break;
    }
    case 4: {
      Bytes value;
      if (!reader.TryReadStringSpan(value)) {
        reportUnexpected(reader, " while reading string");
        return false;
      }
      if (rtt) {
        // The bytes 61 62 give: Expected RTT timestamp, got 'ab'.
        std::string message = ExpectedRttTimestamp("'");
        StringExtensions::Write(value, message);
        message += '\'';
        parseError(reader, message);
        return false;
      }
      write(ConsoleColor::DarkGray, "Topic set to: \"");
      console_.SetForegroundColor(ConsoleColor::Green);
      StringExtensions::Write(value, console_);
      write(ConsoleColor::DarkGray, "\"");
      break;
    }
    case 5: {
      // Checked before the read so that the error names the nil's own offset.
      if (!reader.AtEnd() && reader.PeekType() == MessagePackType::Nil) {
        reportUnexpected(reader, " while reading bin array");
        return false;
      }
      // The bin holds MessagePack of its own, so a second reader walks it from depth 0. `rtt` has
      // no effect here, and writeValue returns nothing, so an error it reports inside the payload
      // still ends in true.
      MessagePackReader payload(*reader.ReadBytes());
      writeValue(payload, 0);
      return true;
    }
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
      if (rtt) {
        // Code 18 gives index 2, "int array"; the case labels keep the index within 0 to 4.
        parseError(reader, ExpectedRttTimestamp(kArrayTypeNames[dataType - kFirstArrayType]));
        return false;
      }
      writeValue(reader, 0);
      return true;
    default:
      parseError(reader, "Invalid data type '" + std::to_string(dataType) + "'");
      return false;
  }
  // Reached only by the scalar cases that break, with their last colour still set.
  console_.SetForegroundColor(ConsoleColor::White);
  return true;
}

// Leaves `valueColor` set for the value that the caller writes next.
void Program::writeTopicSet(ConsoleColor valueColor) {
  write(ConsoleColor::DarkGray, "Topic set to: ");
  console_.SetForegroundColor(valueColor);
}

void Program::writeRttDate(std::int64_t milliseconds) {
  // Comes before any output, so a time it rejects by throwing prints nothing.
  RttDate::CheckRange(milliseconds);
  console_.SetForegroundColor(ConsoleColor::DarkCyan);
  console_.WriteUtcDateTime(milliseconds);
  console_.SetForegroundColor(ConsoleColor::White);
}

}  // namespace wirepeek
