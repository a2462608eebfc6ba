/*
 * Packet bytes go straight through VisibleData into the buffer, with no colour sequence to send
 * first.
 */
#include "sink/monochrome_terminal_sink.h"

#include "sink/visible_data.h"

namespace wirepeek {

void MonochromeTerminalSink::WriteData(std::string_view text) { VisibleData::Write(buffer_, text); }

void MonochromeTerminalSink::WriteUtf8Data(std::string_view text) { VisibleData::WriteUtf8(buffer_, text); }

}  // namespace wirepeek
