// Arbitrary bytes as a decoded frame, through the message loop: once on a
// console, once through the real file sink, which must receive exactly the
// console's text as UTF-8, and twice through the terminal sink, the second
// time from just before the buffer's end, where the pieces that would fit
// in place take the checked path instead: both must print the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/capturing_device.h"
#include "fuzz/discarding_console.h"
#include "fuzz/keeping_device.h"
#include "msgpack/message_pack_reader.h"
#include "render/text_renderer.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"
#include "testing/console_program.h"
#include "walk/message_loop.h"

namespace {

// The terminal sink's bytes for the frame, after `filler` bytes already in
// the buffer; std::nullopt when the output budget ran out.
std::optional<std::string> OnTerminal(const std::uint8_t* data, std::size_t size, std::size_t filler) {
  wirepeek::fuzz::KeepingDevice device;
  static wirepeek::OutputBuffer::Storage storage;
  wirepeek::OutputBuffer buffer(device, storage);
  buffer.Append(std::string(filler, '.'));
  wirepeek::TerminalSink sink(buffer);
  wirepeek::MessagePackReader reader(wirepeek::Bytes(data, size));
  try {
    wirepeek::TextRenderer<wirepeek::TerminalSink> renderer(sink);
    wirepeek::MessageLoop<wirepeek::TextRenderer<wirepeek::TerminalSink>>(renderer).ReadBytes(reader);
    sink.Finish();
    buffer.Flush();
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    return std::nullopt;
  }
  return device.Text().substr(filler);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wirepeek::fuzz::DiscardingConsole console(size);
  wirepeek::MessagePackReader reader(wirepeek::Bytes(data, size));
  try {
    wirepeek::ConsoleProgram::ReadBytes(reader, console);
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    return 0;
  }
  console.CheckEnd();

  wirepeek::fuzz::CapturingDevice device;
  static wirepeek::OutputBuffer::Storage storage;
  wirepeek::OutputBuffer buffer(device, storage);
  wirepeek::PlainSink sink(buffer);
  wirepeek::MessagePackReader again(wirepeek::Bytes(data, size));
  try {
    wirepeek::TextRenderer<wirepeek::PlainSink> renderer(sink);
    wirepeek::MessageLoop<wirepeek::TextRenderer<wirepeek::PlainSink>>(renderer).ReadBytes(again);
    buffer.Flush();
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    std::abort();  // the console path finished within the same budget
  }
  if (device.Hash() != console.FileBytesHash()) std::abort();

  // The buffer's last bytes, by the input's size, so that the pieces meet
  // its end at every offset.
  const std::optional<std::string> inPlace = OnTerminal(data, size, 0);
  const std::optional<std::string> nearTheEnd =
      OnTerminal(data, size, wirepeek::OutputBuffer::kCapacity - 1 - size % 512);
  if (inPlace && nearTheEnd && *inPlace != *nearTheEnd) std::abort();
  return 0;
}
