#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encode/packet_encoder.h"

// JSON Lines through the encoder in memory, for the tests and the fuzz
// target. No test framework here.
namespace wirepeek::testing {

// What --encode writes for `lines`, and its error line when one is bad.
struct EncodedLines {
  std::string output;
  std::optional<std::string> error;
};
EncodedLines EncodeJsonLines(std::string_view lines, PacketForm form = PacketForm::Raw, bool grouped = false);

// The lines of --json output before the first that holds an error: an
// error object, or a message with "errors".
std::string JsonBeforeFirstError(std::string_view json);

// Empty when both routes of the JSON tokens read `line` alike: the same
// tokens, or the same error; else what differs.
std::string CompareRoutes(std::string_view line);

// Empty when the message encoder gives the same outcome (message bytes,
// group, error) for `line` by its quicker reads as by the JSON reader's
// tokens alone; else what differs.
std::string CompareMessageRoutes(std::string_view line, bool grouped);

}  // namespace wirepeek::testing
