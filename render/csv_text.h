#pragma once

#include <string>
#include <string_view>

// The pieces of RFC 4180 CSV.
namespace wirepeek::CsvText {

// A field: as it is, or in double quotes, each quote doubled, when it holds
// a comma, a quote, a CR or an LF.
void AppendField(std::string_view field, std::string& out);
// Packet bytes read as UTF-8: well-formed sequences as they are, each
// ill-formed one as U+FFFD, as JSON strings have them.
void AppendUtf8(std::string_view bytes, std::string& out);

}  // namespace wirepeek::CsvText
