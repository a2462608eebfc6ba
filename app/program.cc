#include "app/program.h"

#include <unistd.h>

#include <csignal>
#include <vector>

#include "app/run_packet.h"
#include "console/console_sink.h"
#include "console/plain_sink.h"
#include "console/standard_output.h"
#include "console/terminal_signals.h"
#include "console/terminal_sink.h"

namespace wirepeek {

int Program::Main(int argc, const char* const* argv) {
  // A reader of the pipe that has gone must not kill the run, nor a file
  // grown to its size limit: the writer reports both as it writes.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::span<const char* const> all(argv, static_cast<std::size_t>(argc));
  return StandardOutput::Run(STDOUT_FILENO, [&](StandardOutput& out) {
    const std::vector<std::string_view> args(all.begin() + (argc > 0 ? 1 : 0), all.end());
    if (out.Terminal()) {
      TerminalSink sink(out.Buffer());
      const TerminalSignals signals(sink, out.Buffer(), out.Terminal());
      RunPacket::Run(args, sink);
      sink.Finish();
    } else {
      PlainSink sink(out.Buffer());
      RunPacket::Run(args, sink);
    }
  });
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
