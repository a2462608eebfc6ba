#include "console/standard_output.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace wirepeek {

namespace {

struct EncodedCharacter {
  std::uint8_t length;
  std::array<char, 3> bytes;
};

constexpr EncodedCharacter Utf8(char32_t codePoint) {
  if (codePoint < 0x80) return {1, {static_cast<char>(codePoint), 0, 0}};
  if (codePoint < 0x800) {
    return {2, {static_cast<char>(0xc0 | (codePoint >> 6)), static_cast<char>(0x80 | (codePoint & 0x3f)), 0}};
  }
  return {3,
          {static_cast<char>(0xe0 | (codePoint >> 12)), static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)),
           static_cast<char>(0x80 | (codePoint & 0x3f))}};
}

// A terminal acts on C0 controls (but TAB and LF), DEL and C1 controls, and
// packet strings could use them to rewrite the screen; there they are shown
// as control pictures or U+FFFD. The program's own texts contain none.
constexpr char32_t VisibleOnTerminal(char32_t character) {
  if (character == '\t' || character == '\n') return character;
  if (character < 0x20) return 0x2400 + character;
  if (character == 0x7f) return 0x2421;
  if (character >= 0x80 && character <= 0x9f) return 0xfffd;
  return character;
}

constexpr std::array<EncodedCharacter, 256> BuildEncoding(bool terminal) {
  std::array<EncodedCharacter, 256> table{};
  for (char32_t character = 0; character < 256; ++character) {
    table[character] = Utf8(terminal ? VisibleOnTerminal(character) : character);
  }
  return table;
}

constexpr std::array<EncodedCharacter, 256> kFileEncoding = BuildEncoding(false);
constexpr std::array<EncodedCharacter, 256> kTerminalEncoding = BuildEncoding(true);

// Pieces up to this length are copied byte by byte, longer ones in runs.
constexpr std::size_t kShortPiece = 32;

// Copies `text` to `out` and tells whether it was all below 0x80; a word at
// a time, since the pieces are mostly a few characters long.
bool CopyIfAscii(std::string_view text, char* out) {
  const char* in = text.data();
  std::size_t left = text.size();
  std::uint64_t bits = 0;
  for (; left >= 8; left -= 8, in += 8, out += 8) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    std::memcpy(out, &word, 8);
    bits |= word;
  }
  if (left >= 4) {
    std::uint32_t word;
    std::memcpy(&word, in, 4);
    std::memcpy(out, &word, 4);
    bits |= word;
    left -= 4;
    in += 4;
    out += 4;
  }
  for (; left > 0; --left) {
    *out++ = *in;
    bits |= static_cast<unsigned char>(*in++);
  }
  return (bits & 0x8080808080808080) == 0;
}

// The length of the leading run of characters below 0x80, eight at a time.
std::size_t AsciiPrefix(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t length = 0;
  for (std::uint64_t word; text.size() - length >= sizeof word; length += sizeof word) {
    std::memcpy(&word, text.data() + length, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (length < text.size() && static_cast<unsigned char>(text[length]) < 0x80) ++length;
  return length;
}

// SGR foreground sequences, by console colour number.
constexpr std::array<std::string_view, 16> kColorSequences = {
    "\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m", "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m",
    "\x1b[90m", "\x1b[94m", "\x1b[92m", "\x1b[96m", "\x1b[91m", "\x1b[95m", "\x1b[93m", "\x1b[97m",
};

}  // namespace

StandardOutput::StandardOutput(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

void StandardOutput::Write(std::string_view text) {
  // Off a terminal no colour is sent, and characters below 0x80 are their
  // own UTF-8. A short piece, the usual case, is copied first and checked
  // after: only one with another character is written again, over the same
  // place, the long way. Its one call is a tail call, so it saves no
  // registers.
  if (!terminal_ && text.size() <= kShortPiece && text.size() < kBufferSize - used_ &&
      CopyIfAscii(text, buffer_ + used_)) {
    used_ += text.size();
    return;
  }
  WriteEncoded(text);
}

void StandardOutput::WriteEncoded(std::string_view text) {
  if (text.empty()) return;
  SendColor();
  if (!terminal_) {
    // Runs of ASCII are copied whole, and only the others are encoded one by one.
    while (!text.empty()) {
      const std::size_t ascii = AsciiPrefix(text);
      Put(text.data(), ascii);
      text.remove_prefix(ascii);
      if (text.empty()) return;
      const EncodedCharacter& encoded = kFileEncoding[static_cast<unsigned char>(text.front())];
      Put(encoded.bytes.data(), encoded.length);
      text.remove_prefix(1);
    }
    return;
  }
  // A local count, which the stores into the buffer cannot alias.
  std::size_t used = used_;
  for (const char character : text) {
    const EncodedCharacter& encoded = kTerminalEncoding[static_cast<unsigned char>(character)];
    if (used + encoded.bytes.size() <= kBufferSize) {
      std::memcpy(buffer_ + used, encoded.bytes.data(), encoded.bytes.size());
      used += encoded.length;
    } else {
      used_ = used;
      Put(encoded.bytes.data(), encoded.length);
      used = used_;
    }
  }
  used_ = used;
}

void StandardOutput::WriteLine() {
  if (used_ + 2 < kBufferSize) {
    buffer_[used_] = '\r';
    buffer_[used_ + 1] = '\n';
    used_ += 2;
    return;
  }
  Put("\r\n", 2);
}

// Colour changes without text between them collapse into the last one.
void StandardOutput::SendColor() {
  if (!terminal_ || color_ == sentColor_) return;
  const std::string_view sequence = kColorSequences[static_cast<std::size_t>(*color_)];
  Put(sequence.data(), sequence.size());
  sentColor_ = color_;
}

void StandardOutput::Put(const char* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t chunk = std::min(size, kBufferSize - used_);
    std::memcpy(buffer_ + used_, bytes, chunk);
    used_ += chunk;
    bytes += chunk;
    size -= chunk;
    if (used_ == kBufferSize) Flush();
  }
}

void StandardOutput::Flush() {
  WriteToDevice(buffer_, used_);
  used_ = 0;
}

void StandardOutput::WriteToDevice(const char* bytes, std::size_t size) {
  while (size > 0 && state_ == State::Writing) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written == 0) {
      // No progress and no error: stop rather than spin.
      state_ = State::Failed;
      error_ = EIO;
      return;
    }
    switch (errno) {
      case EINTR:
        break;
      case EAGAIN:
        WaitUntilWritable();
        break;
      case EPIPE:  // the reader has gone
      case EBADF:  // closed, or not open for writing
        state_ = State::Discarding;
        break;
      default:
        state_ = State::Failed;
        error_ = errno;
        break;
    }
  }
}

// Standard output may have been left non-blocking by whoever shares it.
void StandardOutput::WaitUntilWritable() const {
  pollfd descriptor{fd_, POLLOUT, 0};
  while (::poll(&descriptor, 1, -1) < 0 && errno == EINTR) {
  }
}

int StandardOutput::Finish() {
  SendColor();
  Flush();
  if (state_ != State::Failed) return 0;
  std::string line = "wirepeek: write error: ";
  line += std::strerror(error_);
  line += '\n';
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  return 1;
}

}  // namespace wirepeek
