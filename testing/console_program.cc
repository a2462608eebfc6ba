/*
 * Runs the program inside the calling process with a Console as its output. A full run goes
 * through an adapter offering a buffer for encoded output and a sink for text; the two narrower
 * entry points skip it and drive a text renderer straight over a sink.
 */
#include "testing/console_program.h"

#include <memory>

#include "cli/run_program.h"
#include "cli/traffic_runs_impl.h"
#include "render/csv_renderer.h"
#include "render/stats_renderer.h"
#include "render/text_renderer.h"
#include "testing/console_device.h"
#include "testing/console_sink.h"
#include "walk/message_loop.h"

namespace wirepeek {

namespace {

// The run's output on a Console: encoded output through a buffer whose
// device hands it over as text, and text through the Console's own sink.
class ConsoleOutput {
 public:
  explicit ConsoleOutput(Console& console)
      : console_(console), device_(console), buffer_(device_, *storage_) {}

  template <typename Body>
  int Print(Body body) {
    body(*this);
    // Without this flush, whatever the body left in a partly filled buffer would not reach the
    // Console.
    buffer_.Flush();
    return 0;
  }
  OutputBuffer& Buffer() { return buffer_; }
  void WriteInformation(std::string_view text) { console_.Write(text); }
  template <typename RunSession>
  SessionEnd RunText(const Options& options, RunSession run) {
    ConsoleSink sink(console_, options.lf);
    return run(sink);
  }

 private:
  Console& console_;
  ConsoleDevice device_;
  // Must stay declared before buffer_, as device_ must: members are initialised in this order, and
  // the buffer is constructed from both.
  std::unique_ptr<OutputBuffer::Storage> storage_ = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer_;
};

}  // namespace

int ConsoleProgram::Main(std::span<const std::string_view> args, Console& console) {
  ConsoleOutput output(console);
  return RunProgram(args, output);
}

void ConsoleProgram::ReadBytes(MessagePackReader& reader, Console& console) {
  ConsoleSink sink(console);
  TextRenderer<ConsoleSink> renderer(sink);
  MessageLoop<TextRenderer<ConsoleSink>>(renderer).ReadBytes(reader);
}

void ConsoleProgram::StatusLine(DecodeFailure failure, Console& console) {
  ConsoleSink sink(console);
  TextRenderer<ConsoleSink>(sink).StatusLine(failure);
}

}  // namespace wirepeek
