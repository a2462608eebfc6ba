#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testing/console.h"

namespace wirepeek::fuzz {

// Thrown to end a run whose output has grown past the harness's budget. It is
// not a wirepeek::Exception, so the program's own catch lets it pass.
struct OutputBudgetSpent {};

// Throws the output away but keeps a hash of it, and checks what every run
// must keep: colours stay inside the palette, each red error line ends with
// an offset inside the buffer, and a run that set a colour leaves White.
class DiscardingConsole final : public Console {
 public:
  // Tiny inputs legitimately expand to gigabytes, so a run stops after this.
  static constexpr std::size_t kBudget = 1 << 20;

  explicit DiscardingConsole(std::size_t bufferSize) : bufferSize_(bufferSize) {}

  void SetForegroundColor(ConsoleColor color) override {
    if (static_cast<unsigned>(color) > 15) std::abort();
    colorSet_ = true;
    color_ = color;
    Hash(std::string_view(reinterpret_cast<const char*>(&color), 1));
  }
  void Write(std::string_view text) override {
    Spend(text.size());
    Hash(text);
    HashUtf8(text);
    if (color_ == ConsoleColor::Red) redLine_ += text;
  }
  void WriteLine() override {
    Spend(2);
    Hash("\r\n");
    HashUtf8("\r\n");
    if (color_ == ConsoleColor::Red) CheckErrorLine();
  }

  // Call after a run that was not cut short.
  void CheckEnd() const {
    if (colorSet_ && color_ != ConsoleColor::White) std::abort();
  }
  std::uint64_t OutputHash() const { return hash_; }
  // The hash of the text alone as a file receives it: UTF-8, no colour.
  std::uint64_t FileBytesHash() const { return utf8Hash_; }

 private:
  void Spend(std::size_t size) {
    // Count calls too: a run of empty writes must not go on for ever.
    written_ += size + 1;
    if (written_ > kBudget) throw OutputBudgetSpent{};
  }
  void Hash(std::string_view text) {
    for (const char c : text) hash_ = (hash_ ^ static_cast<std::uint8_t>(c)) * 0x100000001b3;
  }
  void HashUtf8(std::string_view text) {
    for (const char c : text) {
      const auto character = static_cast<std::uint8_t>(c);
      if (character < 0x80) {
        HashByte(utf8Hash_, character);
      } else {
        HashByte(utf8Hash_, static_cast<std::uint8_t>(0xc0 | (character >> 6)));
        HashByte(utf8Hash_, static_cast<std::uint8_t>(0x80 | (character & 0x3f)));
      }
    }
  }
  static void HashByte(std::uint64_t& hash, std::uint8_t byte) { hash = (hash ^ byte) * 0x100000001b3; }
  void CheckErrorLine() {
    const std::size_t at = redLine_.rfind(" at ");
    if (redLine_.rfind("Error: ", 0) != 0 || at == std::string::npos) std::abort();
    const std::string_view digits = std::string_view(redLine_).substr(at + 4);
    std::size_t offset = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9' || offset > bufferSize_) std::abort();
      offset = offset * 10 + static_cast<std::size_t>(c - '0');
    }
    if (digits.empty() || offset > bufferSize_) std::abort();
    redLine_.clear();
  }

  const std::size_t bufferSize_;
  std::size_t written_ = 0;
  std::uint64_t hash_ = 0xcbf29ce484222325;
  std::uint64_t utf8Hash_ = 0xcbf29ce484222325;
  std::string redLine_;
  bool colorSet_ = false;
  ConsoleColor color_ = ConsoleColor::White;
};

}  // namespace wirepeek::fuzz
