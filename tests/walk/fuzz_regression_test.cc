// Inputs on which the fuzz targets once found a fault.

#include <gtest/gtest.h>

#include <string>

#include "msgpack/message_pack_reader.h"
#include "testing/console_program.h"
#include "testing/packet.h"

namespace wirepeek::testing {
namespace {

RecordingConsole RunMessageLoop(const ByteVector& frame) {
  RecordingConsole console;
  MessagePackReader reader{Bytes(frame)};
  ConsoleProgram::ReadBytes(reader, console);
  return console;
}

std::string WithWhiteSpace(const std::string& text) {
  std::string spread;
  for (std::size_t i = 0; i < text.size(); ++i) {
    spread += text[i];
    spread += " \t\r\n"[i % 4];
  }
  return spread;
}

// A decoder that filled the short last group of a padded text wrongly
// printed "msgpack code 255" for the frame 01 01 ("AQE="). Each tail length
// is here, as plain text and with white space after every character.
TEST(FuzzRegression, Base64TextPrintsWhatTheMessageLoopPrintsForItsBytes) {
  const ByteVector frames[] = {
      {0x01},
      {0x01, 0x01},
      {0x01, 0x01, 0x01},
      {0x94, 0x05, 0x00, 0xc3},
      {0x94, 0x05, 0x00, 0x05, 0xc4, 0x01, 0x07},
  };
  for (const ByteVector& frame : frames) {
    const std::string text = EncodeBase64(frame);
    const RecordingConsole expected = RunMessageLoop(frame);
    EXPECT_EQ(RunWithArgument(text).Pieces(), expected.Pieces()) << text;
    EXPECT_EQ(RunWithArgument(WithWhiteSpace(text)).Pieces(), expected.Pieces()) << text;
  }
}

}  // namespace
}  // namespace wirepeek::testing
