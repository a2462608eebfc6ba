// Arbitrary bytes as a decoded frame, through the message loop.

#include <cstddef>
#include <cstdint>

#include "app/program.h"
#include "fuzz/discarding_console.h"
#include "msgpack/message_pack_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wirepeek::fuzz::DiscardingConsole console(size);
  wirepeek::MessagePackReader reader(wirepeek::Bytes(data, size));
  try {
    wirepeek::Program::readBytes(reader, console);
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    return 0;
  }
  console.CheckEnd();
  return 0;
}
