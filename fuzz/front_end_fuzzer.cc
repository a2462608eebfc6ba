// Arbitrary bytes as the first argument: the UTF-8 step, Base64, the decoder.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/program.h"
#include "fuzz/discarding_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view args[] = {std::string_view(reinterpret_cast<const char*>(data), size)};
  wirepeek::fuzz::DiscardingConsole console;
  try {
    wirepeek::Program::Main(args, console);
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    return 0;
  }
  console.CheckEnd();
  return 0;
}
