#include "os/terminal_signals.h"

#include <time.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "base/output_stopped.h"
#include "base/signal_checkpoint.h"

namespace wirepeek {

namespace {

// How long a recorded signal may wait for a checkpoint: far above the few
// microseconds between two of them, well within what a user notices.
constexpr long kDeadlineNanoseconds = 50'000'000;

// What the handler recorded since the last checkpoint.
volatile std::sig_atomic_t endingSignal = 0;
volatile std::sig_atomic_t stopAsked = 0;
volatile std::sig_atomic_t continued = 0;

TerminalSignals* active = nullptr;
// Sends the deadline signal once, kDeadlineNanoseconds after it is armed.
timer_t deadline{};
bool deadlineReady = false;
int deadlineSignal = 0;
struct sigaction recording {};

void ArmDeadline(long nanoseconds) {
  if (!deadlineReady) return;
  itimerspec when{};
  when.it_value.tv_nsec = nanoseconds;
  ::timer_settime(deadline, 0, &when, nullptr);
}

// Ends the process by `signal`'s default action, at once, wherever it is,
// also inside a handler where `signal` is blocked.
void DieOf(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
}

// Stops by SIGTSTP's own default action, which the system drops in a
// process group that no shell could continue, so that such a run goes on
// instead of stopping for good. Returns once continued.
void StopByDefault() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &byDefault, nullptr);
  sigset_t only;
  sigset_t before;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &only, &before);
  std::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &recording, nullptr);
}

// In the handler: only what is async-signal-safe.
void Record(int signal) {
  if (signal == SIGTSTP) {
    stopAsked = 1;
    ArmDeadline(kDeadlineNanoseconds);
  } else if (signal == SIGCONT) {
    continued = 1;
  } else {
    // A second one, or one during the reset, ends the run at once.
    if (endingSignal == 0) {
      struct sigaction byDefault {};
      byDefault.sa_handler = SIG_DFL;
      ::sigaction(signal, &byDefault, nullptr);
      ArmDeadline(kDeadlineNanoseconds);
    }
    endingSignal = signal;
  }
  SignalCheckpoint::pending = 1;
}

// No checkpoint came in time: the run is stuck in a wait, most likely a
// write that the terminal does not take, so nothing more is written.
void OnDeadline() {
  if (endingSignal != 0) DieOf(endingSignal);
  if (stopAsked != 0) {
    stopAsked = 0;
    StopByDefault();
  }
}

extern "C" void RecordSignal(int signal) {
  const int saved = errno;
  Record(signal);
  errno = saved;
}

extern "C" void DeadlinePassed(int /*signal*/) {
  const int saved = errno;
  OnDeadline();
  errno = saved;
}

}  // namespace

TerminalSignals::TerminalSignals(TerminalSink& sink, OutputBuffer& buffer, bool colorOn)
    : sink_(sink), buffer_(buffer) {
  if (!colorOn) return;
  assert(active == nullptr);
  active = this;
  SignalCheckpoint::action = &TerminalSignals::ActOnRecorded;
  recording = {};
  recording.sa_handler = RecordSignal;
  sigemptyset(&recording.sa_mask);
  for (const int signal : kCaught) sigaddset(&recording.sa_mask, signal);
  // No SA_RESTART: a read that waits for input must return to a checkpoint.
  recording.sa_flags = 0;
  for (std::size_t i = 0; i < kCaught.size(); ++i) {
    if (::sigaction(kCaught[i], nullptr, &previous_[i]) != 0) continue;
    // Ignored from the start, as under nohup or for a background job: the
    // run is not meant to see it.
    if (previous_[i].sa_handler == SIG_IGN) continue;
    caught_[i] = ::sigaction(kCaught[i], &recording, nullptr) == 0;
  }
  deadlineSignal = SIGRTMIN;
  struct sigaction onDeadline = recording;
  onDeadline.sa_handler = DeadlinePassed;
  sigaddset(&onDeadline.sa_mask, deadlineSignal);
  deadlineCaught_ = ::sigaction(deadlineSignal, &onDeadline, &previousDeadline_) == 0;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = deadlineSignal;
  deadlineReady = deadlineCaught_ && ::timer_create(CLOCK_MONOTONIC, &event, &deadline) == 0;
}

TerminalSignals::~TerminalSignals() {
  if (active != this) return;
  Flush();
  for (std::size_t i = 0; i < kCaught.size(); ++i) {
    if (caught_[i]) ::sigaction(kCaught[i], &previous_[i], nullptr);
  }
  SignalCheckpoint::action = nullptr;
  if (SignalCheckpoint::pending != 0) {
    SignalCheckpoint::pending = 0;
    Act();
    Flush();
  }
  if (deadlineReady) ::timer_delete(deadline);
  deadlineReady = false;
  if (deadlineCaught_) ::sigaction(deadlineSignal, &previousDeadline_, nullptr);
  endingSignal = 0;
  stopAsked = 0;
  continued = 0;
  active = nullptr;
}

void TerminalSignals::ActOnRecorded() {
  if (active != nullptr) active->Act();
}

void TerminalSignals::Act() {
  if (endingSignal != 0) End(endingSignal);
  if (stopAsked != 0) Stop();
  if (continued != 0) {
    continued = 0;
    sink_.SendColorAgain();
  }
}

// Under the deadline that the handler armed: a reset that cannot be sent
// in time is left out.
void TerminalSignals::End(int signal) {
  SendReset();
  DieOf(signal);
}

// The reset under the deadline too; the stop itself then waits for no one.
void TerminalSignals::Stop() {
  SendReset();
  ArmDeadline(0);
  if (stopAsked != 0) {
    stopAsked = 0;
    StopByDefault();
  }
  // The SIGCONT that woke the run belongs to this stop.
  continued = 0;
  sink_.SendColorAgain();
}

void TerminalSignals::SendReset() {
  sink_.SendReset();
  Flush();
}

void TerminalSignals::Flush() {
  try {
    buffer_.Flush();
  } catch (const OutputStopped&) {
    // Nothing reaches the terminal any more; the run ends at its next write.
  }
}

}  // namespace wirepeek
