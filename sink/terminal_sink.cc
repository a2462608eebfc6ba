/*
 * Puts packet bytes into the buffer behind any pending colour change, and keeps the sequences that
 * color_ and sent_ index.
 */
#include "sink/terminal_sink.h"

#include "sink/visible_data.h"

namespace wirepeek {

void TerminalSink::WriteData(std::string_view text) {
  // An empty piece shows nothing, so a pending colour stays unsent and a later one may still
  // replace it.
  if (text.empty()) return;
  BeforeText();
  VisibleData::Write(buffer_, text);
}

// SGR foreground sequences, by console colour number, then the reset.
const std::array<std::array<char, 8>, 17> TerminalSink::kColorSequences = {{
    {"\x1b[30m"},
    {"\x1b[34m"},
    {"\x1b[32m"},
    {"\x1b[36m"},
    {"\x1b[31m"},
    {"\x1b[35m"},
    {"\x1b[33m"},
    {"\x1b[37m"},
    {"\x1b[90m"},
    {"\x1b[94m"},
    {"\x1b[92m"},
    {"\x1b[96m"},
    {"\x1b[91m"},
    {"\x1b[95m"},
    {"\x1b[93m"},
    {"\x1b[97m"},
    {"\x1b[0m"},
}};

void TerminalSink::WriteUtf8Data(std::string_view text) {
  if (text.empty()) return;
  BeforeText();
  VisibleData::WriteUtf8(buffer_, text);
}

void TerminalSink::SendReset() {
  // sent_ is left as it is: SendColorAgain reads it to put the same colour back.
  if (sent_ != kNoColor && sent_ != kReset) buffer_.Append("\x1b[0m");
}

void TerminalSink::SendColorAgain() {
  if (sent_ == kNoColor) return;
  buffer_.Append(std::string_view(kColorSequences[sent_].data(), sent_ == kReset ? 4 : 5));
}

}  // namespace wirepeek
