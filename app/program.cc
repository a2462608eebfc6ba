#include "app/program.h"

#include <unistd.h>

#include <csignal>
#include <vector>

#include "app/run_packet.h"
#include "console/console_sink.h"
#include "console/plain_sink.h"
#include "console/standard_output.h"
#include "console/terminal_sink.h"

namespace wirepeek {

int Program::Main(int argc, const char* const* argv) {
  // A reader of the pipe that has gone must not kill the run; the writer
  // drops such output instead.
  std::signal(SIGPIPE, SIG_IGN);
  const std::span<const char* const> all(argv, static_cast<std::size_t>(argc));
  const std::vector<std::string_view> args(all.begin() + (argc > 0 ? 1 : 0), all.end());
  // One buffer for the process, in static storage: off the stack, and no
  // allocation for a tiny packet.
  static OutputBuffer::Storage storage;
  StandardOutput out(STDOUT_FILENO, storage);
  if (out.Terminal()) {
    TerminalSink sink(out.Buffer());
    RunPacket::Run(args, sink);
    sink.Finish();
  } else {
    PlainSink sink(out.Buffer());
    RunPacket::Run(args, sink);
  }
  return out.Finish();
}

void Program::Main(std::span<const std::string_view> args, Console& console) {
  ConsoleSink sink(console);
  RunPacket::Run(args, sink);
}

void Program::readBytes(MessagePackReader& reader, Console& console) {
  ConsoleSink sink(console);
  RunPacket::PrintFrame(reader, sink);
}

}  // namespace wirepeek
