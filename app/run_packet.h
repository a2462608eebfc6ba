#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/message_loop.h"
#include "app/text_renderer.h"
#include "msgpack/message_pack_reader.h"

namespace wirepeek {

// One run of the program on its arguments, into any sink.
struct RunPacket {
  // The packet argument's bytes, decoded from Base64, or the status line to
  // print instead.
  struct Decoded {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::string statusLine;
  };
  static Decoded DecodeArgument(std::string_view argument);

  template <typename Sink>
  static void PrintFrame(MessagePackReader& reader, Sink& sink) {
    TextRenderer<Sink> renderer(sink);
    MessageLoop<TextRenderer<Sink>>(renderer).readBytes(reader);
  }

  template <typename Sink>
  static void Run(std::span<const std::string_view> args, Sink& sink) {
    if (args.empty()) {
      sink.WriteLine("Usage: wirepeek [base64 encoded packet]");
      return;
    }
    const Decoded decoded = DecodeArgument(args[0]);
    if (!decoded.statusLine.empty()) {
      sink.WriteLine(decoded.statusLine);
      return;
    }
    MessagePackReader reader(Bytes(decoded.bytes.get(), decoded.size));
    PrintFrame(reader, sink);
  }
};

}  // namespace wirepeek
