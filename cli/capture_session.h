#pragma once

#include <string>

#include "cli/run_packet.h"
#include "input/capture/capture_events.h"
#include "input/capture/capture_reader.h"
#include "input/capture/connection_table.h"
#include "os/descriptor_reader.h"
#include "os/input_file.h"
#include "render/capture_lines.h"

namespace wirepeek {

// A run of --pcap: each binary WebSocket message of the capture is a
// packet, printed after its separator; the rest is reported.
template <typename Renderer, typename Sink>
class CaptureSession final : public CaptureEvents {
 public:
  CaptureSession(Renderer& renderer, Sink& sink, RunPacket<Renderer>& packets)
      : renderer_(renderer), sink_(sink), packets_(packets) {}

  // Reads the capture to its end. A read failure or input that is no
  // capture is the line for standard error.
  std::variant<bool, InputError> Run(const InputFile& input, std::span<const std::uint16_t> ports) {
    Source source{DescriptorReader(input.fd()), input.MayWait(), sink_};
    ConnectionTable connections(*this, ports);
    const bool capture = ReadCapture(source, connections, *this);
    if (source.reader.error() != 0) return input.ReadError(source.reader.error());
    if (!capture) return input.Unreadable("not a pcap or pcapng capture file");
    return true;
  }

  void Message(const CaptureContext& context, Bytes packet) override {
    renderer_.BeginCapturePacket(context);
    // A WebSocket message is at most 256 MiB, far below the reader's limit.
    [[maybe_unused]] const bool printed = packets_.PrintFrame(packet);
    renderer_.EndCapturePacket();
  }
  void Report(const CaptureContext& context, const CaptureReport& report) override {
    renderer_.Report(context, report);
  }
  void StreamError(const CaptureContext& context, StreamProblem problem, std::uint64_t position) override {
    renderer_.CaptureError(&context, CaptureLines::StreamProblemText(context, problem), position);
  }
  void FileError(FileProblem problem, std::uint64_t offset) override {
    renderer_.CaptureError(nullptr, CaptureLines::FileProblemText(problem), offset);
  }

 private:
  // From a pipe, what is printed goes out before each read that may wait.
  struct Source {
    DescriptorReader reader;
    bool mayWait;
    Sink& sink;
    std::size_t Read(std::uint8_t* into, std::size_t room) {
      if (mayWait) sink.Flush();
      return reader.Read(into, room);
    }
  };

  Renderer& renderer_;
  Sink& sink_;
  RunPacket<Renderer>& packets_;
};

}  // namespace wirepeek
