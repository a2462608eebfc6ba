#pragma once

#include <cstdint>
#include <string_view>

#include "input/packet_text.h"
#include "msgpack/message_pack_reader.h"
#include "walk/message_loop.h"

namespace wirepeek {

// Prints packets, given as text or as their frame's bytes, through one
// renderer, which also counts the error lines.
template <typename Renderer>
class RunPacket {
 public:
  RunPacket(Renderer& renderer, TextEncoding encoding) : renderer_(renderer), decoder_(encoding) {}

  // Every message of the frame, up to the first fatal error. False, with
  // nothing printed, for a frame longer than the reader's offsets reach.
  [[nodiscard]] bool PrintFrame(Bytes frame) {
    if (frame.size() > MessagePackReader::kLargestBuffer) return false;
    // A renderer that shows the frame's bytes beside what the walk reads.
    if constexpr (requires { renderer_.BeginFrame(frame); }) renderer_.BeginFrame(frame);
    MessagePackReader reader(frame);
    MessageLoop<Renderer>(renderer_).ReadBytes(reader);
    return true;
  }
  // How many texts were no packets, so far.
  std::uint64_t NotPackets() const { return notPackets_; }
  // The text's frame, or the one status line when it is not a packet; false
  // as PrintFrame is.
  [[nodiscard]] bool PrintText(std::string_view text) {
    const PacketDecoder::Result decoded = decoder_.Decode(text);
    if (decoded.status != OperationStatus::Done) {
      renderer_.StatusLine({decoder_.Encoding(), decoded.status});
      ++notPackets_;
      return true;
    }
    return PrintFrame(decoded.frame);
  }

 private:
  Renderer& renderer_;
  PacketDecoder decoder_;
  std::uint64_t notPackets_ = 0;
};

}  // namespace wirepeek
