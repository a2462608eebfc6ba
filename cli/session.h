#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/shown_name.h"
#include "base/signal_checkpoint.h"
#include "cli/capture_session.h"
#include "cli/help_text.h"
#include "cli/options.h"
#include "cli/run_har.h"
#include "cli/run_packet.h"
#include "input/base64_url.h"
#include "input/line_fields.h"
#include "input/packet_text.h"
#include "os/input_file.h"
#include "os/line_reader.h"
#include "os/standard_output.h"

namespace wirepeek {

// How a run ended, short of writing its output: the exit status, and for a
// status of 2 the line for standard error.
struct SessionEnd {
  int status = 0;
  std::string error;
  // Lines for standard error that suggest what the user may have meant,
  // each with its line end; they leave the output as it is.
  std::string hints;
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
        packets_(renderer, options.hex   ? TextEncoding::Hex
                           : options.url ? TextEncoding::Base64Url
                                         : TextEncoding::Base64) {}

  SessionEnd Run() {
    const PacketSource& source = options_.source;
    if (source.kind == PacketSource::Kind::None) {
      sink_.Write("Usage: wirepeek [base64 encoded packet]");
      sink_.WriteLine();
      SessionEnd end;
      if (!InputFile::StandardInputIsTerminal())
        end.hints = "wirepeek: hint: - reads the packet from standard input\n";
      return end;
    }
    if (source.kind == PacketSource::Kind::Argument) {
      // The system passes no argument near the frame limit.
      [[maybe_unused]] const bool printed = packets_.PrintText(source.text);
      if (packets_.NotPackets() > 0) {
        NoteNotAPacket(source.text);
        if (InputFile::Exists(source.text)) {
          const std::string name = QuotedName(source.text);
          hints_ += "wirepeek: hint: " + name + " is a file; -i " + name + " reads the packet from it\n";
        }
      }
      return Finished();
    }
    std::variant<InputFile, InputError> opened =
        source.kind == PacketSource::Kind::File
            ? InputFile::Open(source.text)
            : std::variant<InputFile, InputError>(InputFile::StandardInput());
    if (auto* error = std::get_if<InputError>(&opened)) return Failed(std::move(error->message));
    const InputFile& input = std::get<InputFile>(opened);
    if (input.IsOutputOf(StandardOutput::kDescriptor)) return Failed(input.OutputError().message);
    if (options_.capture) return RunCapture(input);
    if (options_.lines) return RunLines(input);
    if (options_.har) return RunHarFile(input);
    // A frame's bytes beyond what the reader holds are refused unread; text
    // a few times longer than a frame may still be mostly spaces.
    const std::size_t limit =
        options_.raw ? MessagePackReader::kLargestBuffer : 4 * MessagePackReader::kLargestBuffer;
    std::variant<std::string, InputError> all = input.ReadAll(limit);
    if (auto* error = std::get_if<InputError>(&all)) return Failed(std::move(error->message));
    const std::string& text = std::get<std::string>(all);
    const bool printed =
        options_.raw
            ? packets_.PrintFrame(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
            : packets_.PrintText(text);
    if (!printed) return TooLarge(input);
    if (packets_.NotPackets() > 0) NoteNotAPacket(text);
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
      // However long a run of lines that are no packets, a signal is heeded.
      SignalCheckpoint::Pass();
      if (IsBlank(*line)) continue;
      if (options_.field > 0) {
        if (!PrintField(*line)) return TooLarge(input);
        continue;
      }
      renderer_.BeginLine(lines.LastLine());
      const std::uint64_t before = packets_.NotPackets();
      if (!packets_.PrintText(*line)) return TooLarge(input);
      if (packets_.NotPackets() != before) [[unlikely]]
        NoteNotAPacket(*line);
    }
    if (lines.Error() != 0) return Failed(input.ReadError(lines.Error()).message);
    return Finished();
  }

  // The messages of a HAR export; a file that is no HAR is an input error,
  // after the messages read before its fault.
  SessionEnd RunHarFile(const InputFile& input) {
    std::variant<std::string, InputError> all = input.ReadAll();
    if (auto* error = std::get_if<InputError>(&all)) return Failed(std::move(error->message));
    if (std::optional<HarFault> fault =
            RunHar<Renderer>(renderer_, packets_).Print(std::get<std::string>(all))) {
      return Failed("wirepeek: " + input.name() + ": " + fault->what);
    }
    return Finished();
  }

  SessionEnd RunCapture(const InputFile& input) {
    CaptureSession<Renderer, Sink> capture(renderer_, sink_, packets_);
    std::variant<bool, InputError> end = capture.Run(input, options_.webSocketPorts);
    if (auto* error = std::get_if<InputError>(&end)) return Failed(std::move(error->message));
    return Finished();
  }

  // --field=N: field N of the line is the packet, and the others name it;
  // false as PrintText is.
  [[nodiscard]] bool PrintField(std::string_view line) {
    SplitFields(line, fields_);
    const std::size_t field = options_.field;
    if (fields_.size() < field) {
      renderer_.BeginFields(fields_);
      renderer_.FieldMissing(field);
      return true;
    }
    const std::string_view packet = fields_[field - 1];
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(field - 1));
    renderer_.BeginFields(fields_);
    const std::uint64_t before = packets_.NotPackets();
    if (!packets_.PrintText(packet)) return false;
    if (packets_.NotPackets() != before) [[unlikely]]
      NoteNotAPacket(packet);
    return true;
  }

  // A frame too long for the reader ends the run: never a silent cut.
  SessionEnd TooLarge(const InputFile& input) const { return Failed(input.ReadError(EFBIG).message); }
  SessionEnd Failed(std::string message) const { return {2, std::move(message), hints_}; }

  // Base64 that is not a packet but may be URL-safe: one hint for the run.
  void NoteNotAPacket(std::string_view text) {
    if (urlHinted_ || options_.hex || options_.url || !MayBeUrlBase64(text)) return;
    urlHinted_ = true;
    hints_ += "wirepeek: hint: the text may be URL-safe Base64, which --url reads\n";
  }

  // A renderer that prints once everything is read (--stats) prints here.
  SessionEnd Finished() {
    if constexpr (requires { renderer_.Finish(); }) renderer_.Finish();
    return {options_.exitStatus && renderer_.ErrorLines() > 0 ? 3 : 0, {}, hints_};
  }

  const Options& options_;
  Renderer& renderer_;
  Sink& sink_;
  RunPacket<Renderer> packets_;
  std::vector<std::string_view> fields_;  // of the line being read, with --field
  std::string hints_;
  bool urlHinted_ = false;
};

}  // namespace wirepeek
