#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/read_all.h"

namespace wirepeek::testing {

// A pseudo-terminal whose line discipline passes output through unchanged,
// so that the bytes read from the far side are exactly those sent to it.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    far_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (far_ < 0 || ::grantpt(far_) != 0 || ::unlockpt(far_) != 0) return;
    const char* name = ::ptsname(far_);
    if (name == nullptr) return;
    terminal_ = ::open(name, O_RDWR | O_NOCTTY);
    termios settings{};
    if (terminal_ < 0 || ::tcgetattr(terminal_, &settings) != 0) return;
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // no LF to CR LF
    ready_ = ::tcsetattr(terminal_, TCSANOW, &settings) == 0;
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    CloseTerminal();
    if (far_ >= 0) ::close(far_);
  }

  bool Ready() const { return ready_; }
  // The descriptor a program writes to.
  int Terminal() const { return terminal_; }
  // The descriptor that reads what the program wrote.
  int FarEnd() const { return far_; }
  void CloseTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    terminal_ = -1;
  }

  // All that was sent, once every descriptor of the terminal side is closed.
  std::string ReadUntilClosed() const { return ReadAll(far_); }

 private:
  int far_ = -1;
  int terminal_ = -1;
  bool ready_ = false;
};

}  // namespace wirepeek::testing
