#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "msgpack/message_pack_reader.h"

namespace wirepeek {

// wirepeek: decodes one Base64 packet, a frame of 4-element MessagePack
// messages (topic id, timestamp, data type code, value), and prints each
// message as coloured text, with a red error line where the frame is broken.
class Program {
 public:
  // The process entry. Returns the exit status.
  static int Main(int argc, const char* const* argv);
  // One run on `console`; `args` is the argument list without the program name.
  static void Main(std::span<const std::string_view> args, Console& console);

  explicit Program(Console& console) : console_(console) {}

  // Prints every message of the frame under `reader`, up to the first fatal error.
  void readBytes(MessagePackReader& reader);

 private:
  enum class Opened { Nothing, Array, Map };
  // A container whose elements are being printed; `next` counts those begun.
  struct OpenContainer {
    std::int32_t count;
    std::int32_t next;
    bool isMap;
  };

  // One message; false when the loop must stop.
  bool readMessage(MessagePackReader& reader);
  void writeUpdateHeader(std::int64_t topicId, std::uint64_t timestamp);
  void writeRttHeader(bool response);
  // The value by its data type code; false when the loop must stop.
  bool writeTypedValue(MessagePackReader& reader, bool rtt, std::uint8_t dataType);
  void writeTopicSet(ConsoleColor color);
  void writeRttDate(std::int64_t milliseconds);

  // Prints one value of any type at `depth`; reports its own parse errors
  // and returns, and lets failures of the reads pass.
  void writeValue(MessagePackReader& reader, std::int32_t depth);
  Opened writeOpening(MessagePackReader& reader, std::int32_t& count);
  Opened writeOpenBracket(char open, char close, std::int32_t count, Opened kind);
  bool nextElement(MessagePackReader& reader, std::vector<OpenContainer>& open, std::int32_t depth);
  bool beginElement(MessagePackReader& reader, bool isMap, std::int32_t depth);
  void writeDepth(std::int32_t count);

  void reportUnexpected(MessagePackReader& reader, std::string_view suffix);
  void parseError(MessagePackReader& reader, std::string_view message);
  void write(ConsoleColor color, std::string_view text);

  Console& console_;
};

}  // namespace wirepeek
