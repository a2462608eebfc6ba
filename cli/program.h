#pragma once

namespace wirepeek {

// wirepeek: decodes one Base64 packet, a frame of 4-element MessagePack
// messages (topic id, timestamp, data type code, value), and prints each
// message as coloured text, with a red error line where the frame is broken.
struct Program {
  // The process entry. Returns the exit status.
  static int Main(int argc, const char* const* argv);
};

}  // namespace wirepeek
