#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/capture/capture_events.h"
#include "render/capture_lines.h"
#include "sink/console_color.h"

namespace wirepeek::CaptureWrites {

// A capture's report as a JSON object, the same from every JSON renderer;
// a handshake's subprotocol and extensions are strings from the wire, or
// null when it sent none.
template <typename JsonSink>
void JsonReport(JsonSink& out, const CaptureContext& context, const CaptureReport& report) {
  const auto stringOrNull = [&out](std::string_view text) {
    if (text.empty()) {
      out.Write("null");
    } else {
      out.WriteString(text);
    }
  };
  out.Write('{');
  out.Write(CaptureLines::JsonFields(context));
  out.Write(CaptureLines::JsonReport(report));
  if (report.kind == CaptureReport::Kind::WebSocket && !report.byPort) {
    out.Write(",\"subprotocol\":");
    stringOrNull(report.protocol);
    out.Write(",\"extensions\":");
    stringOrNull(report.extensions);
  }
  out.Write("}\n");
}

// A red error line at a position: a capture's, in a stream or the file,
// the same from every text renderer, and the dump's at an offset in the
// frame.
template <typename Sink>
void ErrorLine(Sink& out, std::string_view message, std::uint64_t position) {
  out.SetForegroundColor(ConsoleColor::Red);
  std::string line = "Error: ";
  line += message;
  line += " at ";
  line += std::to_string(position);
  out.WriteData(line);
  out.WriteLine();
  out.SetForegroundColor(ConsoleColor::White);
}

}  // namespace wirepeek::CaptureWrites
