#include "cli/program.h"

#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "cli/run_program.h"
#include "os/process_signals.h"
#include "os/standard_output.h"
#include "os/terminal_signals.h"
#include "sink/monochrome_terminal_sink.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"

namespace wirepeek {

namespace {

// --color=auto colours a terminal, unless the environment asks for none.
bool ColourWanted(ColorMode mode, bool terminal) {
  if (mode != ColorMode::Auto) return mode == ColorMode::Always;
  if (!terminal) return false;
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

// The run's output while it prints: standard output's buffer, and the
// sink for text that the terminal and the options choose.
class ProcessOutput {
 public:
  explicit ProcessOutput(StandardOutput& out) : out_(out) {}

  OutputBuffer& Buffer() { return out_.Buffer(); }
  // Help and version, as they are, in no colour.
  void WriteInformation(std::string_view text) { PlainSink(out_.Buffer()).Write(text); }
  template <typename RunSession>
  SessionEnd RunText(const Options& options, RunSession run) {
    const std::string_view lineEnd = options.lf ? "\n" : "\r\n";
    if (ColourWanted(options.color, out_.Terminal())) {
      TerminalSink sink(out_.Buffer(), lineEnd);
      // Colour on: a signal must not leave the terminal inside a sequence
      // or in our colour.
      const TerminalSignals signals(sink, out_.Buffer(), true);
      SessionEnd end = run(sink);
      sink.Finish();
      return end;
    }
    if (out_.Terminal()) {
      // No colour, but still nothing of a packet that the terminal acts on.
      MonochromeTerminalSink sink(out_.Buffer(), lineEnd);
      return run(sink);
    }
    PlainSink sink(out_.Buffer(), lineEnd);
    return run(sink);
  }

 private:
  StandardOutput& out_;
};

// Standard output, through one buffer for the process in static storage:
// off the stack, and no allocation for a tiny packet.
struct ProcessPrinter {
  template <typename Body>
  int Print(Body body) {
    static OutputBuffer::Storage storage;
    return StandardOutput::Run(StandardOutput::kDescriptor, storage, [&](StandardOutput& out) {
      ProcessOutput output(out);
      body(output);
    });
  }
};

}  // namespace

int Program::Main(int argc, const char* const* argv) {
  IgnoreWriteSignals();
  const std::span<const char* const> all(argv, static_cast<std::size_t>(argc));
  const std::vector<std::string_view> args(all.begin() + (argc > 0 ? 1 : 0), all.end());
  ProcessPrinter printer;
  return RunProgram(args, printer);
}

}  // namespace wirepeek
