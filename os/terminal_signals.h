#pragma once

#include <signal.h>

#include <array>

#include "sink/output_buffer.h"
#include "sink/terminal_sink.h"

namespace wirepeek {

// While colour is on, catches the signals that would end or stop the run in
// the middle of an escape sequence, or leave the terminal in the program's
// colour. The handler only records the signal; the run acts on it at its
// next SignalCheckpoint, where every sequence is whole: it sends what is
// buffered and the reset ESC[0m, then dies of the same signal, or, for
// SIGTSTP, stops and sends the colour in force again once continued. A
// SIGCONT after any other stop sends the colour again too. Signals ignored
// from the start stay ignored; with colour off nothing is caught. One may
// live at a time.
//
// A signal must act soon also while the run waits: reads, opens and writes
// are interrupted rather than restarted, so that a wait for input reaches a
// checkpoint at once. Where none comes within kDeadline, as in a write to a
// terminal that nobody reads, the run dies of the signal, or stops, without
// the reset. A second ending signal acts at once.
class TerminalSignals {
 public:
  TerminalSignals(TerminalSink& sink, OutputBuffer& buffer, bool colorOn);
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;
  // Sends what is still buffered while the signals are caught, hands them
  // back as they were found, then acts on one that came meanwhile.
  ~TerminalSignals();

 private:
  static constexpr std::array<int, 8> kCaught = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                                 SIGALRM, SIGXCPU, SIGTSTP, SIGCONT};

  static void ActOnRecorded();
  void Act();
  void End(int signal);
  void Stop();
  // Sends the buffer and the reset; output already gone leaves nothing to reset.
  void SendReset();
  void Flush();

  TerminalSink& sink_;
  OutputBuffer& buffer_;
  std::array<struct sigaction, kCaught.size()> previous_{};
  std::array<bool, kCaught.size()> caught_{};
  struct sigaction previousDeadline_ {};
  bool deadlineCaught_ = false;
};

}  // namespace wirepeek
