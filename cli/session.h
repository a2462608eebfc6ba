#pragma once

#include <string>
#include <variant>

#include "cli/capture_session.h"
#include "cli/help_text.h"
#include "cli/options.h"
#include "cli/run_packet.h"
#include "input/packet_text.h"
#include "os/input_file.h"
#include "os/line_reader.h"

namespace wirepeek {

// How a run ended, short of writing its output: the exit status, and for a
// status of 2 the line for standard error.
struct SessionEnd {
  int status = 0;
  std::string error;
};

// One run of the program over its parsed options: where the packets come
// from, and which renderer prints them into `sink`.
template <typename Renderer, typename Sink>
class Session {
 public:
  Session(const Options& options, Renderer& renderer, Sink& sink)
      : options_(options),
        renderer_(renderer),
        sink_(sink),
        packets_(renderer, options.hex ? TextEncoding::Hex : TextEncoding::Base64) {}

  SessionEnd Run() {
    const PacketSource& source = options_.source;
    if (source.kind == PacketSource::Kind::None) {
      sink_.Write("Usage: wirepeek [base64 encoded packet]");
      sink_.WriteLine();
      return {};
    }
    if (source.kind == PacketSource::Kind::Argument) {
      packets_.PrintText(source.text);
      return Finished();
    }
    std::variant<InputFile, InputError> opened =
        source.kind == PacketSource::Kind::File
            ? InputFile::Open(source.text)
            : std::variant<InputFile, InputError>(InputFile::StandardInput());
    if (auto* error = std::get_if<InputError>(&opened)) return {2, std::move(error->message)};
    const InputFile& input = std::get<InputFile>(opened);
    if (options_.capture) return RunCapture(input);
    if (options_.lines) return RunLines(input);
    std::variant<std::string, InputError> all = input.ReadAll();
    if (auto* error = std::get_if<InputError>(&all)) return {2, std::move(error->message)};
    const std::string& text = std::get<std::string>(all);
    if (options_.raw) {
      packets_.PrintFrame(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } else {
      packets_.PrintText(text);
    }
    return Finished();
  }

 private:
  // Packet by packet, so that a log of any size streams; from a pipe or a
  // terminal, each packet's output is written out before the next wait.
  SessionEnd RunLines(const InputFile& input) {
    LineReader lines(input.fd());
    const bool mayWait = input.MayWait();
    for (;;) {
      if (mayWait && lines.NextNeedsRead()) sink_.Flush();
      const std::optional<std::string_view> line = lines.Next();
      if (!line) break;
      if (IsBlank(*line)) continue;
      renderer_.BeginLine(lines.LastLine());
      packets_.PrintText(*line);
    }
    if (lines.Error() != 0) return {2, input.ReadError(lines.Error()).message};
    return Finished();
  }

  SessionEnd RunCapture(const InputFile& input) {
    CaptureSession<Renderer, Sink> capture(renderer_, sink_, packets_);
    std::variant<bool, InputError> end = capture.Run(input, options_.webSocketPorts);
    if (auto* error = std::get_if<InputError>(&end)) return {2, std::move(error->message)};
    return Finished();
  }

  SessionEnd Finished() const { return {options_.exitStatus && renderer_.ErrorLines() > 0 ? 3 : 0, {}}; }

  const Options& options_;
  Renderer& renderer_;
  Sink& sink_;
  RunPacket<Renderer> packets_;
};

}  // namespace wirepeek
