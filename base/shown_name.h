#pragma once

#include <string>
#include <string_view>

namespace wirepeek {

// Text from the command line or a file name, made safe for a message on a
// terminal: each control character (C0, DEL, and C1 in UTF-8) and each byte
// of ill-formed UTF-8, a raw C1 control among them, becomes "?", so that a
// message cannot drive the terminal. Well-formed printable UTF-8 stays.
std::string Printable(std::string_view text);

// A name as a shell would need it: bare when it is made of characters that
// mean nothing to a shell, else in single quotes; printable either way.
std::string QuotedName(std::string_view name);

}  // namespace wirepeek
