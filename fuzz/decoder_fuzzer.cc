// Arbitrary bytes as a decoded frame, through the message loop: once on a
// console, once through the real file sink, which must receive exactly the
// console's text as UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/capturing_device.h"
#include "fuzz/discarding_console.h"
#include "msgpack/message_pack_reader.h"
#include "render/text_renderer.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "testing/console_program.h"
#include "walk/message_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wirepeek::fuzz::DiscardingConsole console(size);
  wirepeek::MessagePackReader reader(wirepeek::Bytes(data, size));
  try {
    wirepeek::ConsoleProgram::readBytes(reader, console);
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
    wirepeek::MessageLoop<wirepeek::TextRenderer<wirepeek::PlainSink>>(renderer).readBytes(again);
    buffer.Flush();
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    std::abort();  // the console path finished within the same budget
  }
  if (device.Hash() != console.FileBytesHash()) std::abort();
  return 0;
}
