/*
 * Runs the console program on a single argument, with a frame first turned into Base64, and
 * returns the console that recorded it.
 */
#include "testing/packet.h"

#include "testing/console_program.h"

namespace wirepeek::testing {

RecordingConsole RunWithArgument(std::string_view argument) {
  RecordingConsole console;
  const std::string_view args[] = {argument};
  ConsoleProgram::Main(args, console);
  return console;
}

RecordingConsole RunFrame(const ByteVector& frame) { return RunWithArgument(EncodeBase64(frame)); }

}  // namespace wirepeek::testing
