// Arbitrary bytes as the first argument: the UTF-8 step, Base64, the decoder.
// Then the same bytes as a frame: their Base64 text, with skipped white space
// strewn in, must print exactly what the message loop prints for the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/program.h"
#include "fuzz/discarding_console.h"
#include "msgpack/message_pack_reader.h"

namespace {

using wirepeek::fuzz::DiscardingConsole;

// False when the run used up the output budget.
template <typename Run>
bool Finish(DiscardingConsole& console, Run run) {
  try {
    run();
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
    return false;
  }
  console.CheckEnd();
  return true;
}

bool RunArgument(std::string_view argument, DiscardingConsole& console) {
  const std::string_view args[] = {argument};
  return Finish(console, [&] { wirepeek::Program::Main(args, console); });
}

// Padded Base64; the bytes themselves choose where white space goes.
std::string EncodeBase64(const std::uint8_t* data, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  const auto put = [&](char c) {
    text += c;
    const std::uint8_t choice = data[text.size() % size];
    if ((choice & 7) == 0) text += " \t\r\n"[(choice >> 3) & 3];
  };
  for (std::size_t i = 0; i < size; i += 3) {
    const std::size_t left = size - i;
    const std::uint32_t group =
        data[i] << 16 | (left > 1 ? data[i + 1] << 8 : 0) | (left > 2 ? data[i + 2] : 0);
    put(kAlphabet[group >> 18]);
    put(kAlphabet[(group >> 12) & 63]);
    put(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    put(left > 2 ? kAlphabet[group & 63] : '=');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Never more decoded bytes than characters.
  DiscardingConsole console(size);
  RunArgument(std::string_view(reinterpret_cast<const char*>(data), size), console);

  DiscardingConsole viaText(size);
  const bool textFinished = RunArgument(EncodeBase64(data, size), viaText);
  DiscardingConsole direct(size);
  wirepeek::MessagePackReader reader(wirepeek::Bytes(data, size));
  const bool directFinished = Finish(direct, [&] { wirepeek::Program::readBytes(reader, direct); });
  if (textFinished != directFinished || viaText.OutputHash() != direct.OutputHash()) std::abort();
  return 0;
}
