// Arbitrary bytes as the first argument: the UTF-8 step, Base64, the decoder.
// Then the same bytes as a frame: their Base64 text, with skipped white space
// strewn in, must print exactly what the message loop prints for the bytes.
// The packet text decoder must give the same frames by either encoding, and
// the bytes split at NUL must parse as a command line without a fault.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "fuzz/discarding_console.h"
#include "input/packet_text.h"
#include "msgpack/message_pack_reader.h"
#include "testing/console_program.h"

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
  // After "--", the bytes are the packet whatever they begin with.
  const std::string_view args[] = {"--", argument};
  return Finish(console, [&] { wirepeek::ConsoleProgram::Main(args, console); });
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
    // Three bytes at most, so the promoted int is never negative.
    const auto group = static_cast<std::uint32_t>(data[i] << 16 | (left > 1 ? data[i + 1] << 8 : 0) |
                                                  (left > 2 ? data[i + 2] : 0));
    put(kAlphabet[group >> 18]);
    put(kAlphabet[(group >> 12) & 63]);
    put(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    put(left > 2 ? kAlphabet[group & 63] : '=');
  }
  return text;
}

std::string EncodeHex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdefABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    const int upper = (data[(i + 1) % size] & 1) * 6;  // either case
    text += kDigits[data[i] >> 4 > 9 ? (data[i] >> 4) + upper : data[i] >> 4];
    if ((data[i] & 0x30) == 0) text += '\n';
    text += kDigits[(data[i] & 15) > 9 ? (data[i] & 15) + upper : data[i] & 15];
  }
  return text;
}

// Both encodings of the bytes give back the bytes.
void CheckPacketText(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wirepeek::PacketDecoder hex(wirepeek::TextEncoding::Hex);
  const wirepeek::PacketDecoder::Result fromHex = hex.Decode(EncodeHex(data, size));
  if (fromHex.status != wirepeek::OperationStatus::Done ||
      std::string_view(reinterpret_cast<const char*>(fromHex.frame.data()), fromHex.frame.size()) != bytes) {
    std::abort();
  }
  wirepeek::PacketDecoder base64(wirepeek::TextEncoding::Base64);
  const wirepeek::PacketDecoder::Result fromBase64 = base64.Decode(EncodeBase64(data, size) + "\r\n");
  if (fromBase64.status != wirepeek::OperationStatus::Done ||
      std::string_view(reinterpret_cast<const char*>(fromBase64.frame.data()), fromBase64.frame.size()) !=
          bytes) {
    std::abort();
  }
  // The URL-safe form, without its padding, gives the same bytes with --url.
  std::string urlSafe = EncodeBase64(data, size);
  for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  std::erase(urlSafe, '=');
  wirepeek::PacketDecoder url(wirepeek::TextEncoding::Base64Url);
  const wirepeek::PacketDecoder::Result fromUrl = url.Decode(urlSafe);
  if (fromUrl.status != wirepeek::OperationStatus::Done ||
      std::string_view(reinterpret_cast<const char*>(fromUrl.frame.data()), fromUrl.frame.size()) != bytes) {
    std::abort();
  }
  // Any text at all: a status, and a frame only when it is Done.
  for (wirepeek::PacketDecoder* decoder : {&hex, &url}) {
    const wirepeek::PacketDecoder::Result any = decoder->Decode(bytes);
    if (any.status != wirepeek::OperationStatus::Done && !any.frame.empty()) std::abort();
  }
}

void RewindStandardInput() {
  if (::lseek(STDIN_FILENO, 0, SEEK_SET) != 0) std::abort();
}

// Standard input holds the run's own bytes, from their start, so that no
// route can wait for a terminal or read another run's input.
void SetStandardInput(const std::uint8_t* data, std::size_t size) {
  const int input = ::memfd_create("stdin", 0);
  if (input < 0 || ::write(input, data, size) != static_cast<ssize_t>(size) ||
      ::dup2(input, STDIN_FILENO) < 0) {
    std::abort();
  }
  ::close(input);
  RewindStandardInput();
}

// The source of a parsed command line is one of its arguments, or a part of one.
void CheckOptions(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const auto parsed = wirepeek::ParseOptions(args);
  if (const auto* error = std::get_if<wirepeek::UsageError>(&parsed)) {
    if (!error->message.starts_with("wirepeek: ")) std::abort();
    return;
  }
  const wirepeek::Options& options = std::get<wirepeek::Options>(parsed);
  const std::string_view source = options.source.text;
  const char* const begin = text.data();
  if (!source.empty() && (source.data() < begin || source.data() + source.size() > begin + text.size())) {
    std::abort();
  }
  // Every route but a named file runs, standard input holding the same bytes;
  // a name the fuzzer made up could be a device that never ends.
  if (options.source.kind == wirepeek::PacketSource::Kind::File) return;
  RewindStandardInput();
  // The help, separators and status lines of these runs leave no colour
  // rule to check; the console still checks every error line.
  DiscardingConsole console(size);
  try {
    wirepeek::ConsoleProgram::Main(args, console);
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetStandardInput(data, size);
  // Never more decoded bytes than characters.
  DiscardingConsole console(size);
  RunArgument(std::string_view(reinterpret_cast<const char*>(data), size), console);

  RewindStandardInput();
  DiscardingConsole viaText(size);
  const bool textFinished = RunArgument(EncodeBase64(data, size), viaText);
  DiscardingConsole direct(size);
  wirepeek::MessagePackReader reader(wirepeek::Bytes(data, size));
  const bool directFinished = Finish(direct, [&] { wirepeek::ConsoleProgram::ReadBytes(reader, direct); });
  if (textFinished != directFinished || viaText.OutputHash() != direct.OutputHash()) std::abort();

  CheckPacketText(data, size);
  CheckOptions(data, size);
  return 0;
}
