// A whole run of the program in process: a command line and an input that
// both come from the fuzz bytes. The first byte holds the number of
// arguments (its low three bits) and whether standard input is a pipe (bit
// 3) or a file; then come the arguments, each ended by NUL, and the rest is
// the input, both on standard input and in the file "f" of the working
// directory, which also holds the directory "d". Checked: the colour left
// in force, the error lines' offsets, nothing but one "wirepeek: " line on
// standard error exactly when the status is 2, and then nothing on the
// console; status 3 only with -e; and a packet read from "f" or standard
// input, or given as raw bytes, prints what its text (or hex) prints as an
// argument; and a selection of every topic prints what no selection
// prints.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "fuzz/discarding_console.h"
#include "testing/console_program.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define WIREPEEK_SANITIZER_REPORTS 1
#endif
#endif

namespace {

using wirepeek::fuzz::DiscardingConsole;

constexpr std::string_view kTryHelp = "\nTry 'wirepeek --help' for more information.\n";

// Standard error as the harness found it, and the file that takes the
// program's standard error during a run.
int savedErrors = -1;
int capturedErrors = -1;
// The runs' working directory, and the one libFuzzer's own paths are relative to.
std::filesystem::path workPath;
int workDirectory = -1;
int fuzzerDirectory = -1;

void Fail(bool failed) {
  if (failed) std::abort();
}

// A run of Program::Main on `args`: its status, its standard error, and
// whether it ended before the console's budget.
struct Run {
  bool finished = false;
  int status = 0;
  std::string errors;
};

Run RunProgram(const std::vector<std::string_view>& args, DiscardingConsole& console) {
  Run run;
  ::ftruncate(capturedErrors, 0);
  ::lseek(capturedErrors, 0, SEEK_SET);
  ::dup2(capturedErrors, STDERR_FILENO);
  try {
    run.status = wirepeek::ConsoleProgram::Main(args, console);
    run.finished = true;
  } catch (const wirepeek::fuzz::OutputBudgetSpent&) {
  }
  ::dup2(savedErrors, STDERR_FILENO);
  run.errors.resize(static_cast<std::size_t>(::lseek(capturedErrors, 0, SEEK_END)));
  Fail(::pread(capturedErrors, run.errors.data(), run.errors.size(), 0) !=
       static_cast<ssize_t>(run.errors.size()));
  return run;
}

void WriteFile(std::string_view contents) {
  const int fd = ::open("f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Fail(fd < 0 || ::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()));
  ::close(fd);
}

// Standard input holds `contents` to its end, so that no read ever waits:
// from a pipe already written and closed, when it fits, else from "f".
void SetStandardInput(std::string_view contents, bool pipe) {
  int input = -1;
  int ends[2];
  if (pipe && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    if (::write(ends[1], contents.data(), contents.size()) == static_cast<ssize_t>(contents.size())) {
      input = ends[0];
    } else {
      ::close(ends[0]);
    }
    ::close(ends[1]);
  }
  if (input < 0) input = ::open("f", O_RDONLY | O_CLOEXEC);
  Fail(input < 0 || ::dup2(input, STDIN_FILENO) < 0);
  ::close(input);
  // The read end was non-blocking only so that a full pipe could not stall the write.
  ::fcntl(STDIN_FILENO, F_SETFL, 0);
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

using Parsed = std::variant<wirepeek::Options, wirepeek::UsageError>;

// True when no text or colour reached `console`; an empty write may have.
bool NothingShown(const DiscardingConsole& console) {
  return console.OutputHash() == DiscardingConsole(0).OutputHash();
}

// Standard error without the hints a run may end with, one line each.
std::string WithoutHints(std::string_view errors) {
  std::string kept;
  while (!errors.empty()) {
    const std::string_view line = errors.substr(0, errors.find('\n') + 1);
    if (!line.starts_with("wirepeek: hint: ")) kept += line;
    errors.remove_prefix(line.empty() ? errors.size() : line.size());
  }
  return kept;
}

// Errors go to standard error alone: one line, or for a wrong command line
// that line and the hint; and the status says so. A run's hints may follow.
void CheckErrors(const Parsed& parsed, const Run& run, const DiscardingConsole& console) {
  if (const auto* usage = std::get_if<wirepeek::UsageError>(&parsed)) {
    Fail(run.status != 2 || run.errors != usage->message + std::string(kTryHelp) || !NothingShown(console));
    return;
  }
  const wirepeek::Options& options = std::get<wirepeek::Options>(parsed);
  const std::string errorLines = WithoutHints(run.errors);
  if (run.status == 2) {
    const std::string_view errors = errorLines;
    Fail(!errors.starts_with("wirepeek: ") || errors.find('\n') != errors.size() - 1 ||
         !NothingShown(console));
    return;
  }
  Fail(!errorLines.empty() || (run.status != 0 && run.status != 3) ||
       (run.status == 3 && !options.exitStatus));
}

// A packet from "f" or standard input, or its raw bytes, prints what the
// same text, or the bytes' hex, prints as an argument.
// The selection and the traffic forms of `options` as arguments again.
std::vector<std::string> TrafficArguments(const wirepeek::Options& options) {
  std::vector<std::string> args;
  const wirepeek::Selection& selection = options.selection;
  if (!selection.topics.empty()) {
    std::string list = "--topic=";
    for (const auto& range : selection.topics) {
      if (list.back() != '=') list += ',';
      list += std::to_string(range.first) + "-" + std::to_string(range.last);
    }
    args.push_back(list);
  }
  if (!selection.updates || !selection.rtt) {
    args.push_back(std::string("--kind=") + (selection.updates ? "update" : "") +
                   (selection.updates && selection.rtt ? "," : "") + (selection.rtt ? "rtt" : ""));
  }
  if (selection.types.any()) {
    std::string list = "--type=";
    for (unsigned code = 0; code < selection.types.size(); ++code) {
      if (!selection.types[code]) continue;
      if (list.back() != '=') list += ',';
      list += std::to_string(code);
    }
    args.push_back(list);
  }
  if (selection.errorsOnly) args.emplace_back("--errors");
  if (options.stats == wirepeek::StatsMode::Table) args.emplace_back("--stats");
  if (options.stats == wirepeek::StatsMode::Tsv) args.emplace_back("--stats=tsv");
  if (options.csv) args.emplace_back("--csv");
  return args;
}

// A selection that takes every message prints what no selection prints.
void CheckWholeSelection(const Parsed& parsed, const std::vector<std::string_view>& args, const Run& run,
                         const DiscardingConsole& console, std::size_t size) {
  const auto* options = std::get_if<wirepeek::Options>(&parsed);
  // The dump takes no selection.
  if (options == nullptr || options->selection.Narrows() || options->mergeStats || options->help ||
      options->version || options->explain ||
      options->source.kind == wirepeek::PacketSource::Kind::StandardInput) {
    return;
  }
  std::vector<std::string_view> whole = {"--topic=-9223372036854775808-9223372036854775807"};
  whole.insert(whole.end(), args.begin(), args.end());
  DiscardingConsole reference(size);
  const Run selected = RunProgram(whole, reference);
  Fail(!selected.finished || reference.OutputHash() != console.OutputHash() || selected.status != run.status);
}

void CheckSameAsArgument(const Parsed& parsed, std::string_view input, const Run& run,
                         const DiscardingConsole& console, std::size_t size) {
  const auto* options = std::get_if<wirepeek::Options>(&parsed);
  if (options == nullptr || options->help || options->version || options->lines || input == "-") return;
  // A capture, an export, JSON to encode or statistics to merge are no packet text.
  if (options->capture || options->har || options->encode || options->mergeStats) return;
  const wirepeek::PacketSource& source = options->source;
  const bool fromInput = source.kind == wirepeek::PacketSource::Kind::StandardInput ||
                         (source.kind == wirepeek::PacketSource::Kind::File && source.text == "f");
  if (!fromInput) return;
  const std::string text = options->raw ? Hex(input) : std::string(input);
  std::vector<std::string_view> same;
  if (options->hex || options->raw) same.emplace_back("-x");
  if (options->url) same.emplace_back("--url");
  if (options->utf8) same.emplace_back("--utf8");
  if (options->lf) same.emplace_back("--lf");
  if (options->json) same.emplace_back("--json");
  if (options->exitStatus) same.emplace_back("-e");
  const std::vector<std::string> traffic = TrafficArguments(*options);
  same.insert(same.end(), traffic.begin(), traffic.end());
  same.emplace_back("--");
  same.emplace_back(text);
  DiscardingConsole reference(size);
  const Run alone = RunProgram(same, reference);
  Fail(!alone.finished || reference.OutputHash() != console.OutputHash() || alone.status != run.status);
  reference.CheckEnd();
}

void RemoveWorkDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(workPath, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // File names in the fuzz input reach only this directory: arguments keep no "/".
  std::string directory = (std::filesystem::temp_directory_path() / "wirepeek-fuzz-cli-XXXXXX").string();
  Fail(::mkdtemp(directory.data()) == nullptr);
  workPath = directory;
  std::atexit(RemoveWorkDirectory);
  workDirectory = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fuzzerDirectory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Fail(workDirectory < 0 || fuzzerDirectory < 0 || ::mkdirat(workDirectory, "d", 0700) != 0);
  savedErrors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  capturedErrors = ::memfd_create("standard error", MFD_CLOEXEC);
  Fail(savedErrors < 0 || capturedErrors < 0);
#ifdef WIREPEEK_SANITIZER_REPORTS
  // Reports must reach the real standard error, also during a run.
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(savedErrors)));
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t count = data[0] & 7;
  const bool pipe = (data[0] & 8) != 0;
  std::vector<std::string> storage;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count && at <= bytes.size(); ++i) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    std::string arg(bytes.substr(at, end - at));
    std::replace(arg.begin(), arg.end(), '/', '_');
    storage.push_back(std::move(arg));
    at = end + 1;
  }
  const std::string_view input = at < bytes.size() ? bytes.substr(at) : std::string_view();
  const std::vector<std::string_view> args(storage.begin(), storage.end());

  Fail(::fchdir(workDirectory) != 0);
  WriteFile(input);
  SetStandardInput(input, pipe);
  // Never more decoded bytes than the fuzz input holds.
  DiscardingConsole console(size);
  const Run run = RunProgram(args, console);
  if (run.finished) {
    const Parsed parsed = wirepeek::ParseOptions(args);
    // A Console has no colour to go back to after a separator, so a log
    // whose last line is not a packet leaves the separator's colour.
    const auto* options = std::get_if<wirepeek::Options>(&parsed);
    if (options == nullptr || !options->lines) console.CheckEnd();
    CheckErrors(parsed, run, console);
    CheckSameAsArgument(parsed, input, run, console, size);
    CheckWholeSelection(parsed, args, run, console, size);
  }
  Fail(::fchdir(fuzzerDirectory) != 0);
  return 0;
}
