#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "input/operation_status.h"

namespace wirepeek {

// Base64Url: the URL-safe alphabet too, and padding optional.
enum class TextEncoding { Base64, Hex, Base64Url };

// Packet text that is not a packet: which decoder refused it, and why.
struct DecodeFailure {
  TextEncoding encoding;
  OperationStatus status;
};

// "Base64 decode returned InvalidData": the text after a status line's
// "Error: ", and JSON's message.
void AppendMessage(DecodeFailure failure, std::string& out);

// Turns packet text, from an argument, a file or one line of a log, into the
// frame's bytes, the same way for all of them: each character of the text
// stands for its low byte (see LowBytesFromUtf8), and those bytes are
// decoded. A trailing LF or CR LF changes nothing, since both
// decoders skip them. One decoder serves many texts and keeps its buffers,
// so a log of packets costs no allocation per packet.
class PacketDecoder {
 public:
  struct Result {
    OperationStatus status;
    Bytes frame;  // empty unless Done; valid until the next Decode
  };

  explicit PacketDecoder(TextEncoding encoding) : encoding_(encoding) {}

  Result Decode(std::string_view text);

  TextEncoding Encoding() const { return encoding_; }

 private:
  TextEncoding encoding_;
  std::vector<std::uint8_t> lowBytes_;
  std::vector<std::uint8_t> standard_;  // URL-safe text in the standard alphabet
  // Grown without being cleared: only the decoded bytes are ever read.
  std::unique_ptr<std::uint8_t[]> frame_;
  std::size_t frameCapacity_ = 0;
};

// True when `text` holds nothing but TAB, LF, CR and SPACE.
bool IsBlank(std::string_view text);

}  // namespace wirepeek
