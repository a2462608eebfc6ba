#include "app/program.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/argument_text.h"
#include "app/base64.h"
#include "app/string_extensions.h"
#include "console/standard_output.h"

namespace wirepeek {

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
  const std::u16string text = Utf16FromUtf8(args[0]);
  std::vector<std::uint8_t> input(text.size());
  if (!StringExtensions::ToSpan(text, input)) {
    console.WriteLine("Error reading input");
    return;
  }
  std::vector<std::uint8_t> decoded((text.size() >> 2) * 3);
  const Base64DecodeResult result = DecodeBase64(input, decoded);
  if (result.status != OperationStatus::Done) {
    console.WriteLine(std::string("Error: Base64 decode returned ") + std::string(NameOf(result.status)));
    return;
  }
  MessagePackReader reader(Bytes(decoded).first(result.written));
  Program(console).readBytes(reader);
}

}  // namespace wirepeek
