#pragma once

#include <string>

namespace wirepeek {

// One line on standard error, written whole where the system allows; a
// failure to write it is not reported, since there is nowhere left to.
void WriteErrorLine(std::string line);

}  // namespace wirepeek
