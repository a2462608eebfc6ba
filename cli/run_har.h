#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/run_packet.h"
#include "input/har_reader.h"
#include "render/message_origin.h"

namespace wirepeek {

// Prints each binary WebSocket message of a HAR export as its Base64 text
// prints, after the line that says where it came from; a message that the
// browser could not have written is one error line.
template <typename Renderer>
class RunHar final : public HarMessageVisitor {
 public:
  RunHar(Renderer& renderer, RunPacket<Renderer>& packets) : renderer_(renderer), packets_(packets) {}

  // The whole export in `text`, which is padded and parsed in place.
  // Returns what makes it no HAR, after the messages that came before the
  // fault.
  std::optional<HarFault> Print(std::string& text) {
    const std::size_t size = text.size();
    text.append(kHarPadding, '\0');
    return ReadHar(std::span(text.data(), size), *this);
  }

  void Message(const HarMessage& message) override {
    MessageOrigin origin;
    origin.unixMicroseconds = message.unixMicroseconds;
    if (message.from) origin.fromPage = *message.from == HarMessage::From::Page;
    origin.url = message.url;
    origin.index = message.index;
    renderer_.BeginExportMessage(origin);
    if (message.problem) {
      renderer_.ExportProblem(*message.problem);
      return;
    }
    // A frame beyond the reader's offsets (over 2 GiB) prints nothing, as a
    // capture's does.
    [[maybe_unused]] const bool printed = packets_.PrintText(*message.data);
  }

 private:
  Renderer& renderer_;
  RunPacket<Renderer>& packets_;
};

}  // namespace wirepeek
