#pragma once

#include <string_view>

#include "encode/message_parts.h"
#include "encode/plain_scan.h"

namespace wirepeek {

// A message line in the form that --json writes, read in one pass without
// tokens: one flat object of scalars in the compact form of PlainScan,
// every field the encoder reads given once and readable, the value a scalar.
// True with the parts that the tokens of the line give, all but the value's
// token, and the value; the kind may also be Error (no message). False,
// `parts` partly written, for any other line (nesting, escapes, a field
// missing, given twice or not as it should be, "invalid_utf8"), which the
// tokens then read, with their errors.
bool ReadCompactMessage(std::string_view line, bool grouped, MessageParts& parts, PlainScan::Scalar& value);

}  // namespace wirepeek
