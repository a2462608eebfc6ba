#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "testing/packet.h"
#include "testing/recording_console.h"

// The (colour, text) pieces of the frame decoder's fixed output, for stating
// what a run prints.
namespace wirepeek::testing {

using Pieces = std::vector<Piece>;

// Concatenates `parts` and joins adjacent pieces of one colour, the way
// RecordingConsole records them, so that expected output can be written part
// by part.
inline Pieces Joined(std::initializer_list<Pieces> parts) {
  Pieces joined;
  for (const Pieces& part : parts) {
    for (const Piece& piece : part) {
      if (piece.text.empty()) continue;
      if (!joined.empty() && joined.back().color == piece.color) {
        joined.back().text += piece.text;
      } else {
        joined.push_back(piece);
      }
    }
  }
  return joined;
}

inline Pieces UpdateHeader(std::string_view topic, std::string_view timestamp) {
  return {{ConsoleColor::DarkCyan, "Packet"},           {ConsoleColor::DarkGray, " update '"},
          {ConsoleColor::White, std::string(topic)},    {ConsoleColor::DarkGray, "' at "},
          {ConsoleColor::Cyan, std::string(timestamp)}, {ConsoleColor::DarkGray, ":\r\n"}};
}

inline Pieces RttRequestHeader() {
  return {{ConsoleColor::DarkYellow, "RTT"},
          {ConsoleColor::DarkGray, " request"},
          {ConsoleColor::White, " from client "},
          {ConsoleColor::DarkGray, "@ "}};
}

inline Pieces RttResponseHeader() {
  return {{ConsoleColor::DarkYellow, "RTT"},
          {ConsoleColor::DarkMagenta, " response"},
          {ConsoleColor::White, " to client "},
          {ConsoleColor::DarkGray, "@ "}};
}

// What follows an RTT response's value on its line.
inline Pieces RttSuffix(std::string_view timestamp) {
  return {{ConsoleColor::DarkGray, " with "}, {ConsoleColor::Cyan, std::string(timestamp)}};
}

// The line end after a value, written in the resting colour.
inline Pieces LineEnd() { return {{ConsoleColor::White, "\r\n"}}; }

inline Pieces ErrorLine(std::string_view message, int offset) {
  return {{ConsoleColor::Red, "Error: " + std::string(message) + " at " + std::to_string(offset) + "\r\n"}};
}

// "Topic set to: " and a scalar in its colour.
inline Pieces TopicSet(ConsoleColor color, std::string_view value) {
  return {{ConsoleColor::DarkGray, "Topic set to: "}, {color, std::string(value)}};
}

inline Pieces RttDate(std::string_view date) { return {{ConsoleColor::DarkCyan, std::string(date)}}; }

inline ByteVector Concat(std::initializer_list<ByteVector> parts) {
  ByteVector bytes;
  for (const ByteVector& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// One frame and everything it must print.
struct FrameCase {
  std::string name;
  ByteVector frame;
  Pieces expected;
};

inline void ExpectPrints(const FrameCase& test) {
  SCOPED_TRACE(test.name);
  const RecordingConsole console = RunFrame(test.frame);
  EXPECT_EQ(console.Pieces(), test.expected);
  // Every header, value and error line leaves White in force.
  if (!test.expected.empty()) {
    EXPECT_EQ(console.Color(), ConsoleColor::White);
  }
}

}  // namespace wirepeek::testing
