#pragma once

#include <span>
#include <string_view>

#include "input/packet_text.h"
#include "msgpack/message_pack_reader.h"
#include "testing/console.h"

namespace wirepeek {

// The program in process, printing into a Console: each text piece with
// its colour, for tests, fuzz targets and benchmarks.
struct ConsoleProgram {
  // One run over `args`, the argument list without the program name, as
  // the process would make it; usage and input errors go to standard error.
  static int Main(std::span<const std::string_view> args, Console& console);
  // Every message of the frame under `reader`, up to the first fatal error.
  static void ReadBytes(MessagePackReader& reader, Console& console);
  // The status line of packet text that is not a packet.
  static void StatusLine(DecodeFailure failure, Console& console);
};

}  // namespace wirepeek
