#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/device_console.h"

namespace wirepeek {
namespace {

using testing::DeviceConsole;

// What a file receives for characters 0 to 255: UTF-8, nothing else.
std::string Utf8(const std::string& characters) {
  std::string bytes;
  for (const char c : characters) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      bytes += c;
    } else {
      bytes += static_cast<char>(0xc0 | (code >> 6));
      bytes += static_cast<char>(0x80 | (code & 0x3f));
    }
  }
  return bytes;
}

std::string ReadBack(std::FILE* file) {
  std::rewind(file);
  std::string bytes;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  return bytes;
}

// Pieces of every length around the 8-character steps and the buffer size,
// ASCII runs broken by characters of two UTF-8 bytes at varied places, so
// that runs and encoded characters meet at every buffer boundary.
TEST(StandardOutputBytes, FileReceivesExactUtf8AcrossBufferBoundaries) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    DeviceConsole out(fileno(file));
    std::uint32_t state = 7;
    std::size_t total = 0;
    while (total < 3 * DeviceConsole::kBufferSize + 100) {
      state = state * 1103515245 + 12345;
      const std::size_t length = (state >> 8) % 40 + ((state >> 20) % 8 == 0 ? 9000 : 0);
      std::string piece;
      for (std::size_t i = 0; i < length; ++i) {
        state = state * 1103515245 + 12345;
        const unsigned kind = (state >> 16) % 16;
        piece += static_cast<char>(kind == 0 ? 0x80 + (state >> 24) % 128 : 0x20 + (state >> 24) % 95);
      }
      out.SetForegroundColor(static_cast<ConsoleColor>(state % 16));
      out.Write(piece);
      expected += Utf8(piece);
      if (state % 5 == 0) {
        out.WriteLine();
        expected += "\r\n";
      }
      total += piece.size();
    }
    EXPECT_EQ(out.Finish(), 0);
  }
  EXPECT_EQ(ReadBack(file), expected);
  std::fclose(file);
}

}  // namespace
}  // namespace wirepeek
