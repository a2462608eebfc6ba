#pragma once

#include <cstdint>
#include <string>

#include "input/capture/capture_events.h"

namespace wirepeek {

// The text that a capture adds around its packets, for both renderers.
namespace CaptureLines {

// "127.0.0.1:8080" or "[::1]:8080".
std::string EndpointText(const Endpoint& endpoint);
// "2026-12-21 03:53:37.123456 UTC", or ISO 8601 with `iso`:
// "2026-12-21T03:53:37.123456Z".
std::string TimeText(std::int64_t seconds, std::uint32_t nanoseconds, bool iso);

// The line before each packet of a capture, in the form of -l's:
// "==> frame 12, 2026-12-21 03:53:37.123456 UTC, 127.0.0.1:50312 ->
// 127.0.0.1:8080, stream 0, client to server <==".
std::string Separator(const CaptureContext& context);
// A report's line: "# frame 12, ..., stream 0, client to server: text
// message, 5 bytes".
std::string ReportLine(const CaptureContext& context, const CaptureReport& report);

// The message of a stream's error line, such as "Bytes lost in stream 3,
// client to server"; the position follows it.
std::string StreamProblemText(const CaptureContext& context, StreamProblem problem);
std::string FileProblemText(FileProblem problem);

// The JSON members that place an object in the capture, each followed by
// a comma: "frame":12,"time":"...","src":"...","dst":"...","stream":0,"from":"client",
std::string JsonFields(const CaptureContext& context);
// A report's members after them: "kind":"text","bytes":5; a handshake's
// subprotocol and extensions, strings from the wire, are the renderer's to
// write.
std::string JsonReport(const CaptureReport& report);

}  // namespace CaptureLines

}  // namespace wirepeek
