#pragma once

#include <string_view>

namespace wirepeek {

// What --help prints, lines ended by LF as in every GNU tool's help.
std::string_view HelpText();
// What --version prints: "wirepeek " and the version of the build, with LF.
std::string_view VersionText();

}  // namespace wirepeek
