/*
 * Walks a frame of MessagePack messages and prints each one as coloured text. readBytes calls
 * readMessage until the reader is at its end or a message returns false, and it turns an exception
 * from any read into one error line. Printing works by setting the console's colour and then
 * writing, so the order of the calls decides what is shown in which colour.
 */
#include <string>

#include "app/program.h"
#include "msgpack/exceptions.h"

namespace wirepeek {

void Program::readBytes(MessagePackReader& reader) {
  while (!reader.AtEnd()) {
    try {
      if (!readMessage(reader)) return;
    } catch (const Exception& failure) {
      // Trailing full stops go because parseError continues the sentence with " at " and the
      // offset.
      std::string_view message = failure.Message();
      while (!message.empty() && message.back() == '.') message.remove_suffix(1);
      // Always the main reader's offset, also for a failure inside a raw payload.
      parseError(reader, message);
      return;
    }
  }
}

bool Program::readMessage(MessagePackReader& reader) {
  std::int32_t count;
  if (!reader.TryReadArrayHeader(count)) {
    reportUnexpected(reader, "");
    return false;
  }
  // A wrong count ends the whole frame, not just this message; an array of 3 prints "Expected
  // array of length 4, got 3".
  if (count != 4) {
    parseError(reader, "Expected array of length 4, got " + std::to_string(count));
    return false;
  }
  // All three are read before anything of the message is printed.
  const std::int64_t topicId = reader.ReadInt64();
  const std::uint64_t timestamp = reader.ReadUInt64();
  const std::uint8_t dataType = reader.ReadByte();

  // Topic id -1 marks an RTT message; its timestamp is 0 in a request and non-zero in a response.
  const bool rtt = topicId == -1;
  if (rtt) {
    writeRttHeader(timestamp != 0);
  } else {
    writeUpdateHeader(topicId, timestamp);
  }
  console_.SetForegroundColor(ConsoleColor::White);
  // On false the line is left as it stands, without the duration or the line break below.
  if (!writeTypedValue(reader, rtt, dataType)) return false;
  if (rtt && timestamp != 0) {
    write(ConsoleColor::DarkGray, " with ");
    console_.SetForegroundColor(ConsoleColor::Cyan);
    console_.WriteDuration(static_cast<std::int64_t>(timestamp));
    console_.SetForegroundColor(ConsoleColor::White);
  }
  console_.WriteLine();
  return true;
}

void Program::writeUpdateHeader(std::int64_t topicId, std::uint64_t timestamp) {
  write(ConsoleColor::DarkCyan, "Packet");
  write(ConsoleColor::DarkGray, " update '");
  console_.SetForegroundColor(ConsoleColor::White);
  console_.WriteInt64(topicId);
  write(ConsoleColor::DarkGray, "' at ");
  console_.SetForegroundColor(ConsoleColor::Cyan);
  // The timestamp's 64 bits are a signed count of 100-nanosecond ticks.
  console_.WriteDuration(static_cast<std::int64_t>(timestamp));
  write(ConsoleColor::DarkGray, ":");
  console_.WriteLine();
}

// Leaves the line open after "@ " so that the value follows on it, while writeUpdateHeader ends
// its line.
void Program::writeRttHeader(bool response) {
  write(ConsoleColor::DarkYellow, "RTT");
  if (response) {
    write(ConsoleColor::DarkMagenta, " response");
    write(ConsoleColor::White, " to client ");
  } else {
    write(ConsoleColor::DarkGray, " request");
    write(ConsoleColor::White, " from client ");
  }
  write(ConsoleColor::DarkGray, "@ ");
}

// Names the type the reader stands before, so call it before anything more is read.
void Program::reportUnexpected(MessagePackReader& reader, std::string_view suffix) {
  std::string message = "Unexpected ";
  message += NameOf(reader.PeekType());
  message += suffix;
  parseError(reader, message);
}

// Takes the offset at the time of the call and leaves White in force for whatever prints next.
void Program::parseError(MessagePackReader& reader, std::string_view message) {
  console_.SetForegroundColor(ConsoleColor::Red);
  std::string line = "Error: ";
  line += message;
  line += " at ";
  line += std::to_string(reader.Offset());
  console_.WriteLine(line);
  console_.SetForegroundColor(ConsoleColor::White);
}

// The colour stays in force afterwards; a caller that needs another must set it.
void Program::write(ConsoleColor color, std::string_view text) {
  console_.SetForegroundColor(color);
  console_.Write(text);
}

}  // namespace wirepeek
