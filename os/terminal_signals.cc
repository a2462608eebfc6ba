#include "os/terminal_signals.h"

#include <cassert>
#include <csignal>
#include <cstddef>

#include "base/output_stopped.h"
#include "base/signal_checkpoint.h"

namespace wirepeek {

namespace {

// What the handler recorded since the last checkpoint.
volatile std::sig_atomic_t endingSignal = 0;
volatile std::sig_atomic_t stopAsked = 0;
volatile std::sig_atomic_t continued = 0;

TerminalSignals* active = nullptr;

extern "C" void RecordSignal(int signal) {
  if (signal == SIGTSTP) {
    stopAsked = 1;
  } else if (signal == SIGCONT) {
    continued = 1;
  } else {
    endingSignal = signal;
  }
  SignalCheckpoint::pending = 1;
}

}  // namespace

TerminalSignals::TerminalSignals(TerminalSink& sink, OutputBuffer& buffer, bool colorOn)
    : sink_(sink), buffer_(buffer) {
  if (!colorOn) return;
  assert(active == nullptr);
  active = this;
  SignalCheckpoint::action = &TerminalSignals::ActOnRecorded;
  struct sigaction recording {};
  recording.sa_handler = RecordSignal;
  sigemptyset(&recording.sa_mask);
  for (const int signal : kCaught) sigaddset(&recording.sa_mask, signal);
  recording.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kCaught.size(); ++i) {
    if (::sigaction(kCaught[i], nullptr, &previous_[i]) != 0) continue;
    // Ignored from the start, as under nohup or for a background job: the
    // run is not meant to see it.
    if (previous_[i].sa_handler == SIG_IGN) continue;
    caught_[i] = ::sigaction(kCaught[i], &recording, nullptr) == 0;
  }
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
  if (stopAsked != 0) {
    stopAsked = 0;
    Stop();
  }
  if (continued != 0) {
    continued = 0;
    sink_.SendColorAgain();
  }
}

void TerminalSignals::End(int signal) {
  SendReset();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  std::raise(signal);
}

// SIGSTOP rather than SIGTSTP itself, which the system would drop in a
// process group that no shell controls.
void TerminalSignals::Stop() {
  SendReset();
  std::raise(SIGSTOP);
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
