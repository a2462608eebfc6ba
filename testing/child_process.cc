/*
 * Starts the program under test with chosen descriptors, environment and signal state, then
 * exchanges data with it until it ends. The constructor prepares everything that needs memory,
 * forks, and keeps the parent's ends; Finish feeds and drains them in one poll loop, then reaps
 * the child, all under a single deadline. The process id and the three descriptors carry the state
 * between these steps: -1 means closed or already reaped, and the destructor kills and waits only
 * for a child that is still unreaped. Failures of the setup are reported as test failures.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "testing/pseudo_terminal.h"

namespace wirepeek::testing {
namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  // With -1 a second call does nothing, rather than closing a descriptor that has since been given
  // the same number.
  fd = -1;
}

// The test's environment, or none, with `additions` replacing entries of
// the same name.
std::vector<std::string> Environment(const ChildOptions& options) {
  std::vector<std::string> entries;
  if (!options.emptyEnvironment) {
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  }
  for (const std::string& addition : options.environment) {
    // The name keeps its "=", so "PATH=x" replaces "PATH=..." but not "PATH_INFO=...". An addition
    // must contain one: an empty name would match every entry.
    const std::string_view name = std::string_view(addition).substr(0, addition.find('=') + 1);
    std::erase_if(entries, [name](const std::string& entry) { return entry.starts_with(name); });
    entries.push_back(addition);
  }
  return entries;
}

// The pointers lead into the strings themselves, so `texts` must stay alive and unchanged while
// they are in use.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: the given descriptors become 0, 1 and 2 (-1 closes one),
// every other one is closed, signals are back to their defaults.
[[noreturn]] void ExecChild(int input, int output, int errors, const std::function<void()>& beforeExec,
                            char* const* argv, char* const* envp) {
  // A blocked signal mask and ignored signals survive exec, so both are reset here; otherwise the
  // program would inherit the test runner's.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
  const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  const int sources[] = {input, output, errors};
  // dup2 leaves close-on-exec off on the copy, which is how pipe ends opened with that flag remain
  // open in the program as 0, 1 and 2.
  for (int i = 0; i < 3; ++i) {
    if (sources[i] < 0) {
      ::close(targets[i]);
    } else if (sources[i] != targets[i]) {
      ::dup2(sources[i], targets[i]);
    }
  }
  ::close_range(3, ~0U, 0);
  if (beforeExec) beforeExec();
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Writes to a pipe whose reader may be gone without this process taking
// SIGPIPE: the signal is blocked for this thread and a pending one taken.
ssize_t WriteWithoutSignal(int fd, std::string_view data) {
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
  const ssize_t written = ::write(fd, data.data(), data.size());
  // SIGPIPE from a write goes to the writing thread, so it is pending here and must be taken
  // before the old mask returns, or it would be delivered then.
  if (written < 0 && errno == EPIPE) {
    const timespec now{};
    ::sigtimedwait(&brokenPipe, nullptr, &now);
    // The wait may have changed errno, which the caller reads to decide whether to close the pipe.
    errno = EPIPE;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) : timeout_(options.timeout) {
  std::vector<std::string> arguments = {WIREPEEK_BINARY};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  // Built before the fork: another thread may hold the allocator's lock at that moment, and the
  // child could then never allocate.
  std::vector<std::string> environment = Environment(options);
  const std::vector<char*> argv = NullTerminated(arguments);
  const std::vector<char*> envp = NullTerminated(environment);

  // Pipes are close-on-exec, so that a child another thread starts holds none of their ends.
  int childInput = options.inputFd;
  if (childInput < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    childInput = ends[0];
    input_ = ends[1];
    ::fcntl(input_, F_SETFL, O_NONBLOCK);
    pendingInput_ = options.input;
  }
  int childOutput = -1;
  PseudoTerminal terminal;
  switch (options.output.kind) {
    case ChildOutput::Kind::Pipe: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
      output_ = ends[0];
      childOutput = ends[1];
      break;
    }
    case ChildOutput::Kind::Terminal:
      EXPECT_TRUE(terminal.Ready());
      // A duplicate, since `terminal` goes out of scope with the constructor while output_ is read
      // later.
      output_ = ::fcntl(terminal.FarEnd(), F_DUPFD_CLOEXEC, 3);
      childOutput = terminal.Terminal();
      break;
    case ChildOutput::Kind::Descriptor:
      childOutput = options.output.fd;
      break;
    case ChildOutput::Kind::Closed:
      break;
  }
  int errorEnds[2];
  if (::pipe2(errorEnds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
  errors_ = errorEnds[0];

  pid_ = ::fork();
  if (pid_ == 0)
    ExecChild(childInput, childOutput, errorEnds[1], options.beforeExec, argv.data(), envp.data());
  if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  ::close(errorEnds[1]);
  // The parent must drop its copies of the child's ends: holding a write end, it would never see
  // the end of the output. Descriptors supplied by the caller stay open.
  if (options.inputFd < 0) ::close(childInput);
  if (options.output.kind == ChildOutput::Kind::Pipe) ::close(childOutput);
  if (pendingInput_.empty()) CloseIfOpen(input_);
}

ChildProcess::~ChildProcess() {
  CloseIfOpen(input_);
  CloseIfOpen(output_);
  CloseIfOpen(errors_);
  // This also keeps -1 away from kill, where it would mean every process that may be signalled.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

ChildResult ChildProcess::Finish() {
  ChildResult result;
  if (pid_ <= 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  const auto remainingMs = [deadline] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never negative, because poll takes a negative timeout as no limit.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  };
  bool timedOut = false;
  std::size_t sent = 0;
  // Every stream moves as it can, so that none of them blocks the child.
  for (;;) {
    // poll skips negative descriptors and clears their revents, so closed streams can keep their
    // places.
    pollfd streams[] = {{input_, POLLOUT, 0}, {output_, POLLIN, 0}, {errors_, POLLIN, 0}};
    if (input_ < 0 && output_ < 0 && errors_ < 0) break;
    const int ready = ::poll(streams, 3, remainingMs());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      ::kill(pid_, SIGKILL);
      break;
    }
    if (streams[0].revents != 0) {
      const ssize_t written = WriteWithoutSignal(input_, std::string_view(pendingInput_).substr(sent));
      if (written > 0) sent += static_cast<std::size_t>(written);
      // A full pipe or an interruption leaves the rest for the next round; any other error, such
      // as a reader that has gone, ends the input.
      if ((written < 0 && errno != EAGAIN && errno != EINTR) || sent == pendingInput_.size())
        CloseIfOpen(input_);
    }
    int* const readers[] = {&output_, &errors_};
    std::string* const into[] = {&result.output, &result.errors};
    for (int i = 0; i < 2; ++i) {
      if (streams[i + 1].revents == 0) continue;
      char chunk[65536];
      const ssize_t got = ::read(*readers[i], chunk, sizeof chunk);
      if (got > 0) {
        into[i]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        CloseIfOpen(*readers[i]);  // the end, or EIO once a terminal's other side has closed
      }
    }
  }
  int status = 0;
  for (;;) {
    // A child may close its streams and run on, so it is checked about every millisecond until the
    // deadline; once killed, it is simply waited for.
    const pid_t done = ::waitpid(pid_, &status, timedOut ? 0 : WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) return result;
    if (done == 0 && remainingMs() == 0) {
      timedOut = true;
      ::kill(pid_, SIGKILL);
    } else if (done == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The number may now be reused by the system, so the destructor must not signal it.
  pid_ = -1;
  if (timedOut) ADD_FAILURE() << "the child ran longer than " << timeout_.count() << " ms and was killed";
  result.ended = Describe(status);
  return result;
}

ChildResult RunChild(const ChildOptions& options) { return ChildProcess(options).Finish(); }

}  // namespace wirepeek::testing
