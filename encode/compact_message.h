#pragma once

#include <optional>
#include <string_view>

#include "encode/message_parts.h"
#include "encode/plain_scan.h"

namespace wirepeek {

// A message line in the form that --json writes, read in one pass without
// tokens: one flat object of scalars in the compact form of PlainScan,
// every field the encoder reads given once and readable, the value a scalar.
// The parts are those that the tokens of the line give; the kind may also be
// "error" (no message). Nothing for any other line (nesting, escapes, a
// field missing, given twice or not as it should be, "invalid_utf8"), which
// the tokens then read, with their errors.
struct CompactMessage {
  MessageParts parts;  // all but the value's token
  PlainScan::Scalar value;
};
std::optional<CompactMessage> ReadCompactMessage(std::string_view line, bool grouped);

}  // namespace wirepeek
