#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace wirepeek::testing {

// Where a child's standard output goes.
struct ChildOutput {
  enum class Kind { Pipe, Terminal, Descriptor, Closed };

  // A pipe that Finish reads to its end.
  static ChildOutput Pipe() { return {Kind::Pipe, -1}; }
  // A pseudo-terminal that passes bytes unchanged, read to its end by Finish.
  static ChildOutput Terminal() { return {Kind::Terminal, -1}; }
  // The caller's descriptor, which the caller reads and closes.
  static ChildOutput Into(int fd) { return {Kind::Descriptor, fd}; }
  // No standard output at all.
  static ChildOutput Closed() { return {Kind::Closed, -1}; }

  Kind kind;
  int fd;
};

struct ChildOptions {
  std::vector<std::string> arguments{};
  // Standard input: this text through a pipe, or `inputFd` when it is set.
  std::string input{};
  int inputFd = -1;
  ChildOutput output = ChildOutput::Pipe();
  // NAME=value entries over the test's own environment, or over none.
  std::vector<std::string> environment{};
  bool emptyEnvironment = false;
  // Runs in the child just before exec, once its descriptors are in place
  // and every signal is back to its default: resource limits, signal
  // dispositions. Only async-signal-safe calls belong here.
  std::function<void()> beforeExec{};
  // How long Finish waits before it kills the child and fails the test.
  std::chrono::milliseconds timeout = std::chrono::seconds(120);
};

struct ChildResult {
  std::string ended;   // "exit N" or "signal N"
  std::string output;  // standard output, when it went to a pipe or terminal
  std::string errors;  // standard error, always a pipe
};

// The real program, started as a process. The child holds only its three
// standard descriptors, so that a pipe whose reader the test closes really
// has no reader left. Exec failing (an argument list the system refuses)
// ends the child with exit 127.
class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A test that failed half-way must not hang on a child still writing.
  ~ChildProcess();

  // The read end of standard output when it is a pipe or terminal, for a
  // test that reads it as it streams; Finish reads what is left.
  int Output() const { return output_; }

  // Feeds standard input, reads standard output and error to their ends
  // and waits for the child to end.
  ChildResult Finish();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string pendingInput_;
  std::chrono::milliseconds timeout_;
};

// Starts the program with `options` and finishes it.
ChildResult RunChild(const ChildOptions& options);

}  // namespace wirepeek::testing
