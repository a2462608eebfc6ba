// Arbitrary bytes as a capture file, with port 8080 taken as WebSocket: the
// file formats, link layers, IP, TCP reassembly, handshakes, frames and
// inflation, then each binary message through the message loop as text.
// Whatever the pieces the bytes come in, the same events must come out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/discarding_console.h"
#include "input/capture/capture_events.h"
#include "input/capture/capture_reader.h"
#include "input/capture/connection_table.h"
#include "msgpack/message_pack_reader.h"
#include "render/text_renderer.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "walk/message_loop.h"

namespace {

using namespace wirepeek;

// Hashes what it is handed, up to the harness's output budget: a packet of a
// few bytes can print gigabytes, which says nothing more than its first.
class HashingDevice final : public OutputDevice {
 public:
  void Write(const char* bytes, std::size_t size) override {
    written_ += size;
    if (written_ > fuzz::DiscardingConsole::kBudget) throw fuzz::OutputBudgetSpent{};
    for (std::size_t i = 0; i < size; ++i)
      hash_ = (hash_ ^ static_cast<std::uint8_t>(bytes[i])) * 0x100000001b3;
  }
  std::uint64_t hash() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325;
  std::size_t written_ = 0;
};

// Prints every event as the program would, and checks what must hold.
class Printer final : public CaptureEvents {
 public:
  Printer() : buffer_(device_, *storage_), sink_(buffer_, "\n"), renderer_(sink_) {}

  void Message(const CaptureContext& context, Bytes packet) override {
    Check(context);
    renderer_.BeginCapturePacket(context);
    MessagePackReader reader(packet);
    MessageLoop<TextRenderer<PlainSink>>(renderer_).ReadBytes(reader);
    renderer_.EndCapturePacket();
  }
  void Report(const CaptureContext& context, const CaptureReport& report) override {
    Check(context);
    renderer_.Report(context, report);
  }
  void StreamError(const CaptureContext& context, StreamProblem problem, std::uint64_t position) override {
    Check(context);
    renderer_.CaptureError(&context, CaptureLines::StreamProblemText(context, problem), position);
  }
  void FileError(FileProblem problem, std::uint64_t offset) override {
    if (fileErrors_++ != 0) std::abort();  // one at the end, no more
    renderer_.CaptureError(nullptr, CaptureLines::FileProblemText(problem), offset);
  }

  std::uint64_t Finish() {
    buffer_.Flush();
    return device_.hash();
  }
  // What reached the device, without sending the rest.
  std::uint64_t Hashed() const { return device_.hash(); }

 private:
  void Check(const CaptureContext& context) {
    // Frames are numbered from 1 and never go back.
    if (context.frame == 0 || context.frame < lastFrame_) std::abort();
    lastFrame_ = context.frame;
    if (fileErrors_ != 0) std::abort();
  }

  HashingDevice device_;
  std::unique_ptr<OutputBuffer::Storage> storage_ = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer_;
  PlainSink sink_;
  TextRenderer<PlainSink> renderer_;
  std::uint64_t lastFrame_ = 0;
  int fileErrors_ = 0;
};

// The bytes in reads of at most `step` bytes.
struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t step;
  std::size_t at = 0;
  std::size_t Read(std::uint8_t* into, std::size_t room) {
    const std::size_t take = std::min({room, step, size - at});
    std::copy_n(data + at, take, into);
    at += take;
    return take;
  }
};

std::uint64_t Run(const std::uint8_t* data, std::size_t size, std::size_t step) {
  constexpr std::uint16_t kPorts[] = {8080};
  Printer printer;
  ConnectionTable connections(printer, kPorts);
  MemorySource source{data, size, step};
  try {
    const bool capture = ReadCapture(source, connections, printer);
    return printer.Finish() ^ (capture ? 1U : 0U);
  } catch (const fuzz::OutputBudgetSpent&) {
    // Both runs print the same bytes, so both spend the budget at the same one.
    return printer.Hashed() ^ 2U;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t whole = Run(data, size, size + 1);
  const std::uint64_t pieces = Run(data, size, size == 0 ? 1 : 1 + data[size - 1] % 97);
  if (whole != pieces) std::abort();
  return 0;
}
