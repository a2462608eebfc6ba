#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/line_number.h"
#include "encode/message_encoder.h"
#include "sink/output_buffer.h"

namespace wirepeek {

// How a packet is written: Base64 text or lower-case hexadecimal, each a
// line, or the frame's bytes as they are.
enum class PacketForm { Base64, Hex, Raw };

// JSON Lines in, packets out: every message of the input in one packet, or
// with `grouped` (-l) one packet for each run of objects with the same
// "line". A group without messages writes nothing.
class PacketEncoder {
 public:
  PacketEncoder(PacketForm form, bool grouped, OutputBuffer& out)
      : form_(form), out_(out), messages_(grouped) {}

  // Line `number` of the input. On a bad line, the message for standard
  // error ("line 3: missing \"code\""); the groups before it have been
  // written, and nothing more is.
  std::optional<std::string> Line(std::string_view text, LineNumber number);
  // After the last line: the last group.
  void Finish() { WriteGroup(frame_.size()); }

 private:
  // Ends the open group when `group` (that of the line just read, whose
  // message begins at `before` in the frame) is another one.
  void NextGroup(std::optional<std::int64_t> group, std::size_t before);
  // The message of a line refused, after the groups before it are written.
  std::string Refused(const MessageEncoder::Outcome& outcome, LineNumber number, std::size_t before);
  // Writes the group held in the first `size` bytes of the frame and drops
  // them; what follows is the next group's.
  void WriteGroup(std::size_t size);

  PacketForm form_;
  OutputBuffer& out_;
  MessageEncoder messages_;
  std::optional<std::int64_t> group_;
  bool hasMessages_ = false;
  std::string frame_;
  std::string text_;
};

}  // namespace wirepeek
