#include "app/program.h"

#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/argument_text.h"
#include "app/base64.h"
#include "app/string_extensions.h"
#include "console/standard_output.h"

namespace wirepeek {

namespace {

bool IsAscii(std::string_view text) {
  unsigned char bits = 0;
  for (const char character : text) bits |= static_cast<unsigned char>(character);
  return bits < 0x80;
}

}  // namespace

int Program::Main(int argc, const char* const* argv) {
  // A reader of the pipe that has gone must not kill the run; the writer
  // drops such output instead.
  std::signal(SIGPIPE, SIG_IGN);
  const std::span<const char* const> all(argv, static_cast<std::size_t>(argc));
  const std::vector<std::string_view> args(all.begin() + (argc > 0 ? 1 : 0), all.end());
  StandardOutput out(STDOUT_FILENO);
  Main(args, out);
  return out.Finish();
}

void Program::Main(std::span<const std::string_view> args, Console& console) {
  if (args.empty()) {
    console.WriteLine("Usage: wirepeek [base64 encoded packet]");
    return;
  }
  // An ASCII argument, the usual case, is already the low bytes of its UTF-16
  // text; only another one goes through the conversion.
  const std::string_view argument = args[0];
  Bytes input(reinterpret_cast<const std::uint8_t*>(argument.data()), argument.size());
  std::vector<std::uint8_t> converted;
  if (!IsAscii(argument)) {
    const std::u16string text = Utf16FromUtf8(argument);
    converted.resize(text.size());
    if (!StringExtensions::ToSpan(text, converted)) {
      console.WriteLine("Error reading input");
      return;
    }
    input = converted;
  }
  const std::size_t capacity = (input.size() >> 2) * 3;
  const auto decoded = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  const Base64DecodeResult result = DecodeBase64(input, std::span(decoded.get(), capacity));
  if (result.status != OperationStatus::Done) {
    console.WriteLine(std::string("Error: Base64 decode returned ") + std::string(NameOf(result.status)));
    return;
  }
  MessagePackReader reader(Bytes(decoded.get(), result.written));
  Program(console).readBytes(reader);
}

}  // namespace wirepeek
