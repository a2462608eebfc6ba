#include "cli/program.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/explain_session.h"
#include "cli/help_text.h"
#include "cli/options.h"
#include "cli/session.h"
#include "os/standard_output.h"
#include "os/terminal_signals.h"
#include "render/json_renderer.h"
#include "render/text_renderer.h"
#include "sink/json_sink.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"
#include "testing/console_device.h"
#include "testing/console_sink.h"

namespace wirepeek {

namespace {

void WriteError(std::string line) {
  line += '\n';
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

// --color=auto colours a terminal, unless the environment asks for none.
bool ColourWanted(ColorMode mode, bool terminal) {
  if (mode != ColorMode::Auto) return mode == ColorMode::Always;
  if (!terminal) return false;
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

template <typename Sink>
SessionEnd RunText(const Options& options, Sink& sink) {
  // The test-only console has no dump.
  if constexpr (requires { RunExplain(options, sink); }) {
    if (options.explain) return RunExplain(options, sink);
  }
  TextRenderer<Sink> renderer(sink, options.utf8);
  return Session<TextRenderer<Sink>, Sink>(options, renderer, sink).Run();
}

// JSON Lines: LF line ends and no colour, whatever the options say of them.
SessionEnd RunJson(const Options& options, OutputBuffer& buffer) {
  JsonSink sink(buffer);
  if (options.explain) return RunExplain(options, sink);
  JsonRenderer<JsonSink> renderer(sink);
  return Session<JsonRenderer<JsonSink>, JsonSink>(options, renderer, sink).Run();
}

// Help or version, as they are, in no colour.
std::string_view Information(const Options& options) {
  if (options.help) return HelpText();
  if (options.version) return VersionText();
  return {};
}

}  // namespace

int Program::Main(int argc, const char* const* argv) {
  // A reader of the pipe that has gone must not kill the run, nor a file
  // grown to its size limit: the writer reports both as it writes.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::span<const char* const> all(argv, static_cast<std::size_t>(argc));
  const std::vector<std::string_view> args(all.begin() + (argc > 0 ? 1 : 0), all.end());
  const std::variant<Options, UsageError> parsed = ParseOptions(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    WriteError(usage->message + "\nTry 'wirepeek --help' for more information.");
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  // One buffer for the process, in static storage: off the stack, and no
  // allocation for a tiny packet.
  static OutputBuffer::Storage storage;
  SessionEnd end;
  const int written = StandardOutput::Run(STDOUT_FILENO, storage, [&](StandardOutput& out) {
    const std::string_view lineEnd = options.lf ? "\n" : "\r\n";
    if (const std::string_view information = Information(options); !information.empty()) {
      PlainSink(out.Buffer()).Write(information);
    } else if (options.json) {
      end = RunJson(options, out.Buffer());
    } else if (ColourWanted(options.color, out.Terminal())) {
      TerminalSink sink(out.Buffer(), lineEnd);
      // Colour on: a signal must not leave the terminal inside a sequence
      // or in our colour.
      const TerminalSignals signals(sink, out.Buffer(), true);
      end = RunText(options, sink);
      sink.Finish();
    } else {
      PlainSink sink(out.Buffer(), lineEnd);
      end = RunText(options, sink);
    }
  });
  if (!end.error.empty()) WriteError(end.error);
  return written != 0 ? written : end.status;
}

int Program::Main(std::span<const std::string_view> args, Console& console) {
  const std::variant<Options, UsageError> parsed = ParseOptions(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    WriteError(usage->message + "\nTry 'wirepeek --help' for more information.");
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (const std::string_view information = Information(options); !information.empty()) {
    console.Write(information);
    return 0;
  }
  SessionEnd end;
  if (options.json) {
    ConsoleDevice device(console);
    const auto storage = std::make_unique<OutputBuffer::Storage>();
    OutputBuffer buffer(device, *storage);
    end = RunJson(options, buffer);
    buffer.Flush();
  } else {
    ConsoleSink sink(console, options.lf);
    end = RunText(options, sink);
  }
  if (!end.error.empty()) WriteError(end.error);
  return end.status;
}

void Program::readBytes(MessagePackReader& reader, Console& console) {
  ConsoleSink sink(console);
  TextRenderer<ConsoleSink> renderer(sink);
  MessageLoop<TextRenderer<ConsoleSink>>(renderer).readBytes(reader);
}

}  // namespace wirepeek
