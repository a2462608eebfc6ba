#pragma once

#include <span>
#include <string_view>

#include "msgpack/message_pack_reader.h"
#include "testing/console.h"

namespace wirepeek {

// wirepeek: decodes one Base64 packet, a frame of 4-element MessagePack
// messages (topic id, timestamp, data type code, value), and prints each
// message as coloured text, with a red error line where the frame is broken.
struct Program {
  // The process entry. Returns the exit status.
  static int Main(int argc, const char* const* argv);
  // One run on `console`; `args` is the argument list without the program
  // name. Returns the exit status; a usage or input error goes to standard
  // error, as from the process.
  static int Main(std::span<const std::string_view> args, Console& console);
  // Prints every message of the frame under `reader` on `console`, up to the
  // first fatal error.
  static void readBytes(MessagePackReader& reader, Console& console);
};

}  // namespace wirepeek
