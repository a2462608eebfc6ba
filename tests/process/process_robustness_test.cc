// The real program as a process under hostile conditions: output that goes
// away, signals on a terminal, and resource limits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/packet.h"
#include "testing/pseudo_terminal.h"
#include "testing/read_all.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

using std::chrono::milliseconds;

// Long enough for any of these runs on a loaded machine, far shorter than a
// run that goes on after its output has gone.
constexpr milliseconds kBound{10000};

// An update whose value is an array of 2^31-1 unknown tokens: it prints
// "<unknown>" lines, in colour on a terminal, for about a minute.
constexpr const char* kOneLevel = "lAEAEd1/////wQ==";
// Three such arrays nested: it would print for days.
constexpr const char* kThreeLevels = "lAEAEd1/////3X/////df////8E=";

// One run of the program with an empty environment, standard output on
// `output` (a descriptor of the test's) and standard error on a pipe.
// `beforeExec` runs in the child just before exec, with every signal at its
// default: resource limits, dispositions; only async-signal-safe calls.
class Child {
 public:
  // Standard input is the test's own unless `input` is a descriptor.
  Child(const std::vector<std::string>& arguments, int output, const std::function<void()>& beforeExec = {},
        int input = -1) {
    std::vector<std::string> texts = {WIREPEEK_BINARY};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    pid_ = ::fork();
    if (pid_ == 0) {
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
      if (input >= 0) ::dup2(input, STDIN_FILENO);
      ::dup2(output, STDOUT_FILENO);
      ::dup2(errorPipe[1], STDERR_FILENO);
      ::close_range(3, ~0U, 0);
      if (beforeExec) beforeExec();
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
    ::close(errorPipe[1]);
    errors_ = errorPipe[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A test that failed half-way must not leave a child running.
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (errors_ >= 0) ::close(errors_);
  }

  pid_t Pid() const { return pid_; }

  // "exit N" or "signal N" once the child has ended, or with `untilStopped`
  // also "stopped N" once it has stopped. Past `bound` the child is killed
  // and the test fails.
  std::string Wait(milliseconds bound = kBound, bool untilStopped = false) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG | (untilStopped ? WUNTRACED : 0));
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the child ran longer than " << bound.count() << " ms and was killed";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    if (WIFSTOPPED(status)) return "stopped " + std::to_string(WSTOPSIG(status));
    pid_ = -1;
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
  }
  // What the child wrote to standard error, once it has ended.
  std::string Errors() const { return ReadAll(errors_); }

 private:
  pid_t pid_ = -1;
  int errors_ = -1;
};

// Exactly `size` bytes from `fd`, or fewer at its end.
std::string ReadSome(int fd, std::size_t size) {
  std::string text(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t now = ::read(fd, text.data() + got, size - got);
    if (now > 0) {
      got += static_cast<std::size_t>(now);
    } else if (now == 0 || errno != EINTR) {
      break;
    }
  }
  text.resize(got);
  return text;
}

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  void CloseReader() {
    if (ends[0] >= 0) ::close(ends[0]);
    ends[0] = -1;
  }
  void CloseWriter() {
    if (ends[1] >= 0) ::close(ends[1]);
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

TEST(ProcessRobustness, StopsAtOnceWhenTheOutputIsGone) {
  {
    SCOPED_TRACE("a reader that leaves after one byte, as head -c1 does");
    Pipe pipe;
    Child child({kThreeLevels}, pipe.ends[1]);
    pipe.CloseWriter();
    EXPECT_EQ(ReadSome(pipe.ends[0], 1), "P");
    pipe.CloseReader();
    EXPECT_EQ(child.Wait(), "exit 0");
    EXPECT_EQ(child.Errors(), "");
  }
  {
    SCOPED_TRACE("a full device");
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    Child child({kOneLevel}, full);
    ::close(full);
    EXPECT_EQ(child.Wait(), "exit 1");
    EXPECT_EQ(child.Errors(), std::string("wirepeek: write error: ") + std::strerror(ENOSPC) + "\n");
  }
  {
    SCOPED_TRACE("a terminal that hangs up, with SIGHUP ignored");
    auto terminal = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(terminal->Ready());
    Child child({kOneLevel}, terminal->Terminal(), [] { std::signal(SIGHUP, SIG_IGN); });
    terminal->CloseTerminal();
    EXPECT_EQ(ReadSome(terminal->FarEnd(), 100000).size(), 100000u);
    terminal.reset();
    EXPECT_EQ(child.Wait(), "exit 1");
    EXPECT_EQ(child.Errors(), std::string("wirepeek: write error: ") + std::strerror(EIO) + "\n");
  }
}

void SetLimit(int resource, rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  ::setrlimit(resource, &limit);
}

// The first `size` bytes the program prints for `argument`, read from a
// pipe that is then closed.
std::string FirstBytes(const std::string& argument, std::size_t size) {
  Pipe pipe;
  Child child({argument}, pipe.ends[1]);
  pipe.CloseWriter();
  std::string text = ReadSome(pipe.ends[0], size);
  pipe.CloseReader();
  EXPECT_EQ(child.Wait(), "exit 0");
  return text;
}

TEST(ProcessRobustness, FileSizeLimitIsAWriteError) {
  constexpr std::size_t kLimit = 100000;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Child child({kOneLevel}, ::fileno(file), [] { SetLimit(RLIMIT_FSIZE, kLimit); });
  EXPECT_EQ(child.Wait(), "exit 1");
  EXPECT_EQ(child.Errors(), std::string("wirepeek: write error: ") + std::strerror(EFBIG) + "\n");
  ::lseek(::fileno(file), 0, SEEK_SET);
  EXPECT_TRUE(ReadAll(::fileno(file)) == FirstBytes(kOneLevel, kLimit));
  std::fclose(file);
}

// An update whose raw payload is `depth` one-element arrays nested around
// the integer 1, padded with whitespace to `length` characters of Base64.
std::string NestedArrays(std::size_t length) {
  const std::size_t depth = length / 4 * 3 - 10;  // after the header, the bin 32 code and length, and the 1
  ByteVector frame = {0x94, 0x05, 0x00, 0x05, 0xc6};
  for (int shift = 24; shift >= 0; shift -= 8)
    frame.push_back(static_cast<std::uint8_t>((depth + 1) >> shift));
  frame.insert(frame.end(), depth, 0x91);
  frame.push_back(0x01);
  std::string text = EncodeBase64(frame);
  text.resize(length, ' ');
  return text;
}

// The longest single argument Linux passes: 32 pages less the final NUL.
constexpr std::size_t kLargestArgument = 131071;

bool WithSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer);
#else
  return false;
#endif
}

// The peak virtual size of a running child, from /proc.
std::size_t PeakSize(pid_t pid) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return 0;
  char line[256];
  std::size_t kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmPeak: %zu kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib * 1024;
}

// The deepest nesting needs a stack of open containers that grows with
// its depth. Wherever memory runs out on the way there, the run says so in
// one line and exits 1, instead of aborting; with room enough it prints the
// whole value. The limits start half a megabyte above what a run needs
// before the value grows, measured while it waits on a full pipe early in
// the value, and go up in steps past the first that is enough.
TEST(ProcessRobustness, OutOfMemoryIsOneLine) {
  if (WithSanitizer()) GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
  const std::string deepest = NestedArrays(kLargestArgument);
  std::size_t floor = 0;
  {
    Pipe pipe;
    Child child({deepest}, pipe.ends[1]);
    pipe.CloseWriter();
    EXPECT_EQ(ReadSome(pipe.ends[0], 65536).size(), 65536u);  // the value prints
    floor = PeakSize(child.Pid());
    pipe.CloseReader();
    EXPECT_EQ(child.Wait(), "exit 0");
  }
  ASSERT_GT(floor, 0u);
  std::string whole;
  {
    Pipe pipe;
    Child child({"--json", deepest}, pipe.ends[1]);
    pipe.CloseWriter();
    whole = ReadAll(pipe.ends[0]);
    ASSERT_EQ(child.Wait(), "exit 0");
  }
  int outOfMemory = 0;
  int enough = 0;
  for (rlim_t limit = floor + rlim_t{512} * 1024; enough < 2; limit += rlim_t{128} * 1024) {
    SCOPED_TRACE(::testing::Message() << "address space " << limit);
    ASSERT_LT(limit, floor + rlim_t{64} * 1024 * 1024);
    Pipe pipe;
    Child child({"--json", deepest}, pipe.ends[1], [limit] { SetLimit(RLIMIT_AS, limit); });
    pipe.CloseWriter();
    const std::string printed = ReadAll(pipe.ends[0]);
    const std::string status = child.Wait();
    if (status == "exit 0") {
      EXPECT_EQ(printed, whole);
      EXPECT_EQ(child.Errors(), "");
      ++enough;
      continue;
    }
    EXPECT_EQ(status, "exit 1");
    EXPECT_EQ(child.Errors(), "wirepeek: out of memory\n");
    ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0);
}

// Without nesting, a value needs no stack of containers at all: a 64 MiB
// frame of one flat array prints whole in an address space of 600 MiB.
TEST(ProcessRobustness, AFlatFrameNeedsNoStackOfItsSize) {
  if (WithSanitizer()) GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
  constexpr std::uint32_t kElements = 64u << 20;
  std::string frame = {'\x94', '\x05', '\x00', '\x12', '\xdd'};
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(kElements >> shift));
  frame.resize(frame.size() + kElements, '\x01');
  const TempDir dir;
  const std::string path = dir.Write("flat", frame);
  frame = {};
  Pipe pipe;
  Child child({"--raw", "-i", path}, pipe.ends[1], [] { SetLimit(RLIMIT_AS, rlim_t{600} << 20); });
  pipe.CloseWriter();
  // Read and counted, not kept: " 1," and a line end per element.
  std::size_t printed = 0;
  std::string last;
  char chunk[65536];
  for (ssize_t got; (got = ::read(pipe.ends[0], chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      ASSERT_EQ(errno, EINTR) << std::strerror(errno);
      continue;
    }
    printed += static_cast<std::size_t>(got);
    last.append(chunk, static_cast<std::size_t>(got));
    if (last.size() > 16) last.erase(0, last.size() - 16);
  }
  EXPECT_EQ(child.Wait(), "exit 0");
  EXPECT_EQ(child.Errors(), "");
  const std::size_t header = std::string("Packet update '5' at 00:00:00:\r\n[\r\n").size();
  EXPECT_EQ(printed, header + std::size_t{kElements} * 5 - 1 + std::string("]\r\n").size());
  EXPECT_TRUE(last.ends_with(",\r\n 1\r\n]\r\n"));
}

// A 64 KiB stack, arguments included, runs every packet that the system
// passes with it: nothing of the run grows with the input on the stack.
TEST(ProcessRobustness, SmallStackRunsEveryPacket) {
  if (WithSanitizer()) GTEST_SKIP() << "the sanitizers' own runtime needs more than a 64 KiB stack";
  constexpr rlim_t kStack = rlim_t{64} * 1024;
  const auto smallStack = [] { SetLimit(RLIMIT_STACK, kStack); };
  const struct {
    std::vector<std::string> arguments;
    const char* text;
  } printed[] = {
      {{}, "Usage: wirepeek [base64 encoded packet]\r\n"},
      {{"QQ"}, "Error: Base64 decode returned InvalidData\r\n"},
      {{"lAUAAMM="}, "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n"},
      {{"lP8qAs8ABgokGCAiQA=="},
       "RTT response to client @ 11/14/2023 22:13:20 +00:00 with 00:00:00.0000042\r\n"},
  };
  for (const auto& c : printed) {
    Pipe pipe;
    Child child(c.arguments, pipe.ends[1], smallStack);
    pipe.CloseWriter();
    EXPECT_EQ(ReadAll(pipe.ends[0]), c.text);
    EXPECT_EQ(child.Wait(), "exit 0");
  }
  // About 30,000 levels, their argument in 40,000 bytes of the 64 KiB; the
  // sanitizers' runtime leaves no more.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  Child deep({NestedArrays(40000)}, null, smallStack);
  EXPECT_EQ(deep.Wait(), "exit 0");
  EXPECT_EQ(deep.Errors(), "");

  // The system takes the longest argument only with a larger stack; the
  // smallest that it takes it with runs it.
  const std::string deepest = NestedArrays(kLargestArgument);
  std::string ended = "exit 127";
  for (rlim_t stack = kStack; ended == "exit 127" && stack <= 64 * kStack; stack += kStack) {
    Child child({deepest}, null, [stack] { SetLimit(RLIMIT_STACK, stack); });
    ended = child.Wait(WithSanitizer() ? 10 * kBound : kBound);
  }
  EXPECT_EQ(ended, "exit 0");
  ::close(null);
}

// Whether every escape sequence in `shown` is whole and one the program
// sends: a foreground colour or the reset. Names the first that is not.
std::string BrokenSequence(std::string_view shown) {
  static constexpr std::string_view kParameters[] = {"30", "34", "32", "36", "31", "35", "33", "37", "90",
                                                     "94", "92", "96", "91", "95", "93", "97", "0"};
  for (std::size_t at = shown.find('\x1b'); at != std::string_view::npos; at = shown.find('\x1b', at + 1)) {
    const std::string_view rest = shown.substr(at);
    const auto whole = [rest](std::string_view parameter) {
      return rest.starts_with("\x1b[") && rest.substr(2).starts_with(parameter) &&
             rest.substr(2 + parameter.size()).starts_with("m");
    };
    if (std::none_of(std::begin(kParameters), std::end(kParameters), whole))
      return "at byte " + std::to_string(at) + ": " + std::string(rest.substr(0, 8));
  }
  return "";
}

// Reads a terminal's far end on a thread of its own until the terminal
// closes, so that the child never waits for its reader, while the test
// watches what has come so far.
class TerminalReader {
 public:
  explicit TerminalReader(int fd) : thread_([this, fd] { Run(fd); }) {}
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;
  ~TerminalReader() { thread_.join(); }

  // Waits until `done` holds for what came so far, at most `bound`.
  bool WaitFor(const std::function<bool(std::string_view)>& done, milliseconds bound = kBound) {
    std::unique_lock lock(mutex_);
    return grown_.wait_for(lock, bound, [&] { return done(text_) || closed_; }) && done(text_);
  }
  std::size_t Size() {
    const std::lock_guard lock(mutex_);
    return text_.size();
  }
  // Everything, once the terminal has closed.
  std::string Text() {
    std::unique_lock lock(mutex_);
    grown_.wait(lock, [this] { return closed_; });
    return text_;
  }

 private:
  void Run(int fd) {
    char chunk[65536];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      const std::lock_guard lock(mutex_);
      if (got <= 0) {
        closed_ = true;  // EIO once no one holds the terminal side
        grown_.notify_all();
        return;
      }
      text_.append(chunk, static_cast<std::size_t>(got));
      grown_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable grown_;
  std::string text_;
  bool closed_ = false;
  std::thread thread_;
};

bool Started(std::string_view shown) { return !shown.empty(); }

// No core files for SIGQUIT and SIGXCPU.
void WithoutCore() { SetLimit(RLIMIT_CORE, 0); }

// Each signal at many random moments of a coloured run: the output always
// ends in whole sequences and the reset, and the run dies of the signal.
TEST(ProcessRobustness, SignalOnTerminalLeavesItReset) {
  std::mt19937 random(12);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU}) {
    for (int run = 0; run < 20; ++run) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", run " + std::to_string(run));
      PseudoTerminal terminal;
      ASSERT_TRUE(terminal.Ready());
      TerminalReader reader(terminal.FarEnd());
      Child child({kOneLevel}, terminal.Terminal(), WithoutCore);
      terminal.CloseTerminal();
      // Output has begun, so the run catches its signals.
      ASSERT_TRUE(reader.WaitFor(Started));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
      ::kill(child.Pid(), signal);
      EXPECT_EQ(child.Wait(), "signal " + std::to_string(signal));
      const std::string shown = reader.Text();
      EXPECT_EQ(BrokenSequence(shown), "");
      EXPECT_TRUE(shown.ends_with("\x1b[0m"))
          << shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 8));
    }
  }
}

// The last colour sequence in `shown`.
std::string_view LastColor(std::string_view shown) {
  const std::size_t at = shown.rfind("\x1b[");
  return at == std::string_view::npos ? "" : shown.substr(at, shown.find('m', at) + 1 - at);
}

TEST(ProcessRobustness, StopOnTerminalResetsAndContinueSendsTheColourAgain) {
  std::mt19937 random(34);
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ready());
    TerminalReader reader(terminal.FarEnd());
    // A process group of its own, whose parent is outside it, takes SIGTSTP
    // by its default action, which stops it by that signal.
    Child child({kOneLevel}, terminal.Terminal(), [] { ::setpgid(0, 0); });
    terminal.CloseTerminal();
    ASSERT_TRUE(reader.WaitFor(Started));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child.Pid(), SIGTSTP);
    EXPECT_EQ(child.Wait(kBound, true), "stopped " + std::to_string(SIGTSTP));
    std::string stopped;
    ASSERT_TRUE(reader.WaitFor([&](std::string_view shown) {
      stopped = shown;
      return shown.ends_with("\x1b[0m");
    }));
    const std::string_view inForce = LastColor(std::string_view(stopped).substr(0, stopped.size() - 4));
    ASSERT_FALSE(inForce.empty());

    ::kill(child.Pid(), SIGCONT);
    EXPECT_TRUE(reader.WaitFor([&](std::string_view shown) { return shown.size() > stopped.size() + 100; }));
    ::kill(child.Pid(), SIGINT);
    EXPECT_EQ(child.Wait(), "signal " + std::to_string(SIGINT));
    const std::string shown = reader.Text();
    ASSERT_TRUE(shown.starts_with(stopped));
    EXPECT_TRUE(std::string_view(shown).substr(stopped.size()).starts_with(inForce));
    EXPECT_EQ(BrokenSequence(shown), "");
    EXPECT_TRUE(shown.ends_with("\x1b[0m"));
  }
}

// Without colour the program catches nothing, and a signal ignored from the
// start stays ignored with it.
TEST(ProcessRobustness, SignalsLeftAloneWithoutColourOrWhenIgnored) {
  {
    SCOPED_TRACE("a pipe");
    Pipe pipe;
    // A process group of its own, whose parent is outside it, takes SIGTSTP.
    Child child({kOneLevel}, pipe.ends[1], [] { ::setpgid(0, 0); });
    pipe.CloseWriter();
    EXPECT_EQ(ReadSome(pipe.ends[0], 1), "P");
    ::kill(child.Pid(), SIGTSTP);
    EXPECT_EQ(child.Wait(kBound, true), "stopped " + std::to_string(SIGTSTP));
    ::kill(child.Pid(), SIGINT);
    ::kill(child.Pid(), SIGCONT);
    EXPECT_EQ(child.Wait(), "signal " + std::to_string(SIGINT));
  }
  {
    SCOPED_TRACE("SIGINT ignored on a terminal");
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ready());
    TerminalReader reader(terminal.FarEnd());
    Child child({kOneLevel}, terminal.Terminal(), [] { std::signal(SIGINT, SIG_IGN); });
    terminal.CloseTerminal();
    ASSERT_TRUE(reader.WaitFor(Started));
    ::kill(child.Pid(), SIGINT);
    const std::size_t before = reader.Size();
    EXPECT_TRUE(reader.WaitFor([&](std::string_view shown) { return shown.size() > before + 100000; }));
    ::kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(), "signal " + std::to_string(SIGTERM));
    EXPECT_TRUE(reader.Text().ends_with("\x1b[0m"));
  }
}

// How soon a signal must act, in every state of a coloured run.
constexpr milliseconds kActWithin{100};

std::string ProcText(pid_t pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the child sleeps inside system call `number`.
bool SleepsIn(pid_t pid, long number) {
  const std::string stat = ProcText(pid, "stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') return false;
  return ProcText(pid, "syscall").starts_with(std::to_string(number) + " ");
}

// Whether the child has a handler for `signal`.
bool Catches(pid_t pid, int signal) {
  const std::string status = ProcText(pid, "status");
  const std::size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return ((mask >> (signal - 1)) & 1U) != 0;
}

// Polls `done` until it holds, at most kBound.
bool PollUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Writes lines of `line` into a pipe until its reader has gone.
class EndlessInput {
 public:
  explicit EndlessInput(const std::string& line) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string chunk;
    while (chunk.size() < 65536) chunk += line;
    thread_ = std::thread([this, chunk] {
      while (::write(pipe_.ends[1], chunk.data(), chunk.size()) > 0) {
      }
    });
  }
  EndlessInput(const EndlessInput&) = delete;
  EndlessInput& operator=(const EndlessInput&) = delete;
  ~EndlessInput() {
    pipe_.CloseReader();
    thread_.join();
  }
  int Reader() const { return pipe_.ends[0]; }
  void Started() { pipe_.CloseReader(); }

 private:
  Pipe pipe_;
  std::thread thread_;
};

bool ShowsPacket(std::string_view shown) { return shown.find("True") != std::string_view::npos; }

// A run that waits for input: for the next line of a pipe, for a terminal,
// or for a FIFO's writer. Each signal acts at once, the colour is reset
// where one was sent, and SIGTSTP stops the run by its own action.
TEST(ProcessRobustness, SignalsActWhileWaitingForInput) {
  const TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  enum class Wait { Line, Terminal, Fifo };
  for (const Wait wait : {Wait::Line, Wait::Terminal, Wait::Fifo}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", wait " + std::to_string(static_cast<int>(wait)));
      PseudoTerminal terminal;
      PseudoTerminal input;
      Pipe lines;
      ASSERT_TRUE(terminal.Ready() && input.Ready());
      TerminalReader reader(terminal.FarEnd());
      const std::vector<std::string> arguments = wait == Wait::Line ? std::vector<std::string>{"-C", "-l"}
                                                 : wait == Wait::Terminal
                                                     ? std::vector<std::string>{"-C", "-"}
                                                     : std::vector<std::string>{"-C", "-i", fifo};
      const int in = wait == Wait::Terminal ? input.Terminal() : lines.ends[0];
      Child child(
          arguments, terminal.Terminal(),
          [] {
            ::setpgid(0, 0);
            WithoutCore();
          },
          in);
      terminal.CloseTerminal();
      lines.CloseReader();
      long call = SYS_read;
      if (wait == Wait::Line) {
        ASSERT_EQ(::write(lines.ends[1], "lAUAAMM=\n", 9), 9);
        ASSERT_TRUE(reader.WaitFor(ShowsPacket));
      } else if (wait == Wait::Fifo) {
        call = SYS_openat;
      }
      ASSERT_TRUE(PollUntil([&] { return Catches(child.Pid(), SIGINT) && SleepsIn(child.Pid(), call); }));
      ::kill(child.Pid(), signal);
      if (signal == SIGTSTP) {
        EXPECT_EQ(child.Wait(kActWithin, true), "stopped " + std::to_string(SIGTSTP));
        ::kill(child.Pid(), SIGTERM);
        ::kill(child.Pid(), SIGCONT);
        EXPECT_EQ(child.Wait(), "signal " + std::to_string(SIGTERM));
      } else {
        EXPECT_EQ(child.Wait(kActWithin), "signal " + std::to_string(signal));
      }
      const std::string shown = reader.Text();
      EXPECT_EQ(BrokenSequence(shown), "");
      if (wait == Wait::Line) {
        EXPECT_TRUE(shown.ends_with("\x1b[0m")) << shown;
      }
    }
  }
}

// A run busy on input that prints little or nothing: a long run of lines
// that are no packets, or a stream that never ends.
TEST(ProcessRobustness, SignalsActOnInputThatIsNoPacket) {
  {
    SCOPED_TRACE("lines that are no packets");
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ready());
    TerminalReader reader(terminal.FarEnd());
    EndlessInput input("!!!!\n");
    Child child({"-C", "-l"}, terminal.Terminal(), {}, input.Reader());
    terminal.CloseTerminal();
    input.Started();
    ASSERT_TRUE(reader.WaitFor([](std::string_view shown) { return shown.size() > 100000; }));
    ::kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(kActWithin), "signal " + std::to_string(SIGTERM));
    const std::string shown = reader.Text();
    EXPECT_EQ(BrokenSequence(shown), "");
    EXPECT_EQ(LastColor(shown), "\x1b[0m");
  }
  {
    SCOPED_TRACE("a stream of zeros");
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ready());
    TerminalReader reader(terminal.FarEnd());
    Child child({"-C", "-i", "/dev/zero"}, terminal.Terminal());
    terminal.CloseTerminal();
    ASSERT_TRUE(PollUntil([&] { return Catches(child.Pid(), SIGINT); }));
    ::kill(child.Pid(), SIGINT);
    EXPECT_EQ(child.Wait(kActWithin), "signal " + std::to_string(SIGINT));
  }
  {
    SCOPED_TRACE("a processor time limit over lines that are no packets");
    // Into nothing, so that the run spends its second of processor time soon.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    EndlessInput input("!!!!\n");
    Child child(
        {"-C", "-l"}, null,
        [] {
          WithoutCore();
          const rlimit limit{1, 3};
          ::setrlimit(RLIMIT_CPU, &limit);
        },
        input.Reader());
    ::close(null);
    input.Started();
    EXPECT_EQ(child.Wait(), "signal " + std::to_string(SIGXCPU));
  }
}

// A write that a terminal nobody reads never takes: the run dies of the
// signal without the reset it cannot send.
TEST(ProcessRobustness, SignalsEndAWriteThatWaitsForever) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ready());
    Child child({"-C", kOneLevel}, terminal.Terminal());
    terminal.CloseTerminal();
    ASSERT_TRUE(PollUntil([&] { return SleepsIn(child.Pid(), SYS_write); }));
    ::kill(child.Pid(), signal);
    EXPECT_EQ(child.Wait(kActWithin), "signal " + std::to_string(signal));
  }
}

// With no shell to continue it, as after setsid, a stop request is dropped
// and the run goes on.
TEST(ProcessRobustness, StopWithoutAShellIsDropped) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.Ready());
  TerminalReader reader(terminal.FarEnd());
  Pipe lines;
  Child child(
      {"-C", "-l"}, terminal.Terminal(), [] { ::setsid(); }, lines.ends[0]);
  terminal.CloseTerminal();
  lines.CloseReader();
  ASSERT_TRUE(PollUntil([&] { return Catches(child.Pid(), SIGINT) && SleepsIn(child.Pid(), SYS_read); }));
  ::kill(child.Pid(), SIGTSTP);
  ASSERT_EQ(::write(lines.ends[1], "lAUAAMM=\n", 9), 9);
  EXPECT_TRUE(reader.WaitFor(ShowsPacket));
  ::kill(child.Pid(), SIGINT);
  EXPECT_EQ(child.Wait(), "signal " + std::to_string(SIGINT));
}

// Standard input that a parent left non-blocking is waited for, not an
// error: each route reads it once the packet comes.
TEST(ProcessRobustness, NonBlockingInputIsWaitedFor) {
  const struct {
    std::vector<std::string> arguments;
    std::string input;
  } kRoutes[] = {
      {{"-l"}, "lAUAAMM=\n"},
      {{"-"}, "lAUAAMM="},
      {{"--raw"}, std::string("\x94\x05\x00\x00\xc3", 5)},
  };
  for (const auto& route : kRoutes) {
    SCOPED_TRACE(route.arguments[0]);
    Pipe input;
    Pipe output;
    ASSERT_EQ(::fcntl(input.ends[0], F_SETFL, O_NONBLOCK), 0);
    Child child(route.arguments, output.ends[1], {}, input.ends[0]);
    input.CloseReader();
    output.CloseWriter();
    // The first read found nothing; the run now waits for more.
    ASSERT_TRUE(
        PollUntil([&] { return SleepsIn(child.Pid(), SYS_poll) || SleepsIn(child.Pid(), SYS_ppoll); }));
    ASSERT_EQ(::write(input.ends[1], route.input.data(), route.input.size()),
              static_cast<ssize_t>(route.input.size()));
    input.CloseWriter();
    const std::string shown = ReadAll(output.ends[0]);
    EXPECT_TRUE(shown.ends_with("Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n")) << shown;
    EXPECT_EQ(child.Wait(), "exit 0");
    EXPECT_EQ(child.Errors(), "");
  }
}

// A log whose objects hold back what memory must keep: nested containers,
// keys and strings of invalid UTF-8, errors inside messages, and error
// objects of their own.
std::string HoldingLog() {
  ByteVector payload;
  for (int i = 0; i < 100; ++i) payload.insert(payload.end(), {0x81, 0xa2, 0xff, 0xfe});  // {"\xff\xfe":
  constexpr std::uint32_t kStrings = 200000;
  payload.insert(payload.end(), {0xdd, 0x00, 0x03, 0x0d, 0x40});  // an array of kStrings
  for (std::uint32_t i = 0; i < kStrings; ++i) payload.insert(payload.end(), {0xa1, 0x80});  // "\x80"
  payload.push_back(0xc1);  // a code never used, then the frame ends inside the maps
  ByteVector frame = {0x94, 0x05, 0x00, 0x05, 0xc6};
  for (int shift = 24; shift >= 0; shift -= 8)
    frame.push_back(static_cast<std::uint8_t>(payload.size() >> shift));
  frame.insert(frame.end(), payload.begin(), payload.end());
  std::string log;
  for (int line = 0; line < 3; ++line) log += EncodeBase64(frame) + "\n!!!!\n";
  return log;
}

// Why `output` is not lines of whole JSON objects; empty when it is.
std::string BrokenJsonLine(std::string_view output) {
  if (!output.empty() && output.back() != '\n') return "the last line has no LF";
  static simdjson::dom::parser parser;
  for (std::size_t number = 1; !output.empty(); ++number) {
    const std::string_view line = output.substr(0, output.find('\n'));
    output.remove_prefix(line.size() + 1);
    // As deep as the deepest nesting a packet argument holds.
    if (parser.allocate(std::max<std::size_t>(line.size(), 64), std::size_t{1} << 20) != simdjson::SUCCESS)
      return "no parser";
    simdjson::dom::object object;
    if (parser.parse(simdjson::padded_string(line)).get(object) != simdjson::SUCCESS)
      return "line " + std::to_string(number) + ": " +
             std::string(line.substr(line.size() - std::min<std::size_t>(line.size(), 200)));
  }
  return "";
}

// The least address space, in steps of 256 KiB from 2 MiB, that the
// static program starts in with `arguments` and prints its version: -V
// takes effect before them.
rlim_t LeastAddressSpaceKib(const std::vector<std::string>& arguments) {
  std::vector<std::string> version = {"--version"};
  version.insert(version.end(), arguments.begin(), arguments.end());
  for (rlim_t kib = 2048;; kib += 256) {
    Pipe pipe;
    Child child(version, pipe.ends[1], [kib] { SetLimit(RLIMIT_AS, kib * 1024); });
    pipe.CloseWriter();
    const std::string output = ReadAll(pipe.ends[0]);
    if (child.Wait() == "exit 0" || kib >= rlim_t{12} * 1024) return kib;
  }
}

// Memory that runs out anywhere in a JSON run leaves every line of the
// output whole JSON: the open object is closed with an "error" member.
TEST(ProcessRobustness, JsonOutOfMemoryLeavesEveryLineWhole) {
  if (WithSanitizer()) GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
  const TempDir dir;
  const std::string log = dir.Write("log", HoldingLog());
  const struct {
    std::vector<std::string> arguments;
    bool fromLog;
  } kRuns[] = {
      {{"--json", NestedArrays(kLargestArgument)}, false},
      {{"--json", "-l"}, true},
  };
  for (const auto& run : kRuns) {
    int cutShort = 0;
    // From the least that the program starts in, which grows with it.
    for (rlim_t kib = LeastAddressSpaceKib(run.arguments); kib <= rlim_t{12} * 1024; kib += 384) {
      SCOPED_TRACE(std::to_string(kib) + " KiB, " + run.arguments[1].substr(0, 10));
      const int input = run.fromLog ? ::open(log.c_str(), O_RDONLY | O_CLOEXEC) : -1;
      Pipe pipe;
      Child child(
          run.arguments, pipe.ends[1], [kib] { SetLimit(RLIMIT_AS, kib * 1024); }, input);
      if (input >= 0) ::close(input);
      pipe.CloseWriter();
      const std::string output = ReadAll(pipe.ends[0]);
      const std::string ended = child.Wait();
      const std::string errors = child.Errors();
      EXPECT_EQ(BrokenJsonLine(output), "");
      if (ended == "exit 1") {
        EXPECT_EQ(errors, "wirepeek: out of memory\n");
        if (output.find("\"error\":\"out of memory\"") != std::string::npos) ++cutShort;
      } else {
        EXPECT_EQ(ended, "exit 0");
        EXPECT_EQ(errors, "");
      }
    }
    // Some limits fell inside an object.
    EXPECT_GT(cutShort, 0);
  }
}

}  // namespace
}  // namespace wirepeek::testing
