/*
 * Builds the text that places a packet, report or problem in a capture, as plain lines and as JSON
 * fragments. Place joins frame, time, endpoints, stream and direction into one phrase, which
 * Separator and ReportLine wrap in their own marks. JsonFields gives the same facts as JSON
 * members, and JsonReport those that follow them. EndpointText and TimeText serve both forms. The
 * public functions work from their arguments alone and return a new string, so their order of
 * calls does not matter.
 */
#include "render/capture_lines.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>

#include "text/civil_date.h"

namespace wirepeek::CaptureLines {

namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDays = 719'162;

template <typename Number>
void AppendNumber(std::string& text, Number number) {
  // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars has room
  // and its error code needs no check.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.begin(), digits.end(), number).ptr;
  text.append(digits.begin(), end);
}

// `value` in exactly `width` digits, with leading zeros.
void AppendDigits(std::string& text, std::uint32_t value, std::size_t width) {
  // `width` must not exceed 10, the array's size. Digits fill from the right: 7 in width 2 gives
  // 07, and a value too long loses its leading digits.
  std::array<char, 10> digits{};
  for (std::size_t k = width; k-- > 0;) {
    digits[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  text.append(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(width));
}

std::string Direction(const CaptureContext& context) {
  return context.fromClient ? "client to server" : "server to client";
}

// "frame 12, TIME, SRC -> DST, stream 0, client to server"
std::string Place(const CaptureContext& context) {
  std::string text = "frame ";
  AppendNumber(text, context.frame);
  text += ", ";
  text += TimeText(context.seconds, context.nanoseconds, false);
  text += ", ";
  text += EndpointText(context.source);
  text += " -> ";
  text += EndpointText(context.destination);
  text += ", stream ";
  AppendNumber(text, context.stream);
  text += ", ";
  text += Direction(context);
  return text;
}

// The quotes tell a text that itself reads none from an empty one.
void AppendQuotedOrNone(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += "none";
    return;
  }
  line += '"';
  line += text;
  line += '"';
}

}  // namespace

// The brackets keep an IPv6 address's own colons apart from the one before the port. inet_ntop
// ends its text with a NUL, so the array is appended as a C string. An IPv4 address is the first
// four bytes.
std::string EndpointText(const Endpoint& endpoint) {
  std::string text;
  if (endpoint.v6) {
    std::array<char, INET6_ADDRSTRLEN> address{};
    ::inet_ntop(AF_INET6, endpoint.address.data(), address.data(), static_cast<socklen_t>(address.size()));
    text += '[';
    text += address.data();
    text += ']';
  } else {
    // Dotted quad by hand: this runs for every packet.
    for (std::size_t k = 0; k < 4; ++k) {
      if (k > 0) text += '.';
      AppendNumber(text, endpoint.address[k]);
    }
  }
  text += ':';
  AppendNumber(text, endpoint.port);
  return text;
}

std::string TimeText(std::int64_t seconds, std::uint32_t nanoseconds, bool iso) {
  // Nanoseconds may hold whole seconds: 1'500'000'000 adds one second and leaves 500000
  // microseconds. Anything below a microsecond is cut, not rounded.
  seconds += nanoseconds / 1'000'000'000;
  const std::uint32_t micro = nanoseconds % 1'000'000'000 / 1000;
  std::int64_t days = seconds / 86400;
  std::int64_t ofDay = seconds % 86400;
  // Division rounds toward zero, so a time before 1970 needs a borrow: -1 second gives day 0 and
  // -1, which become day -1 and 86399, or 1969-12-31 23:59:59.
  if (ofDay < 0) {
    ofDay += 86400;
    --days;
  }
  const std::int64_t fromYear1 = days + kEpochDays;
  // Checked before the cast to unsigned below, where a negative day count would wrap to a huge
  // one.
  if (fromYear1 < 0 || fromYear1 >= TextForms::kDaysFrom0001To9999) {
    // Beyond the years a date shows: the seconds since 1970 themselves.
    std::string text;
    AppendNumber(text, seconds);
    text += '.';
    AppendDigits(text, micro, 6);
    return text;
  }
  const TextForms::CivilDate date = TextForms::CivilFromDays(static_cast<std::uint32_t>(fromYear1));
  const auto hms = static_cast<std::uint32_t>(ofDay);
  std::string text;
  // The longer form, ending in UTC, takes 30 characters.
  text.reserve(32);
  AppendDigits(text, date.year, 4);
  text += '-';
  AppendDigits(text, date.month, 2);
  text += '-';
  AppendDigits(text, date.day, 2);
  text += iso ? 'T' : ' ';
  AppendDigits(text, hms / 3600, 2);
  text += ':';
  // For 14017 seconds into the day: 3 hours, 233 minutes of which 53 remain, and 37 seconds.
  AppendDigits(text, hms / 60 % 60, 2);
  text += ':';
  AppendDigits(text, hms % 60, 2);
  text += '.';
  AppendDigits(text, micro, 6);
  text += iso ? "Z" : " UTC";
  return text;
}

std::string Separator(const CaptureContext& context) {
  std::string line = "==> ";
  line += Place(context);
  line += " <==";
  return line;
}

std::string ReportLine(const CaptureContext& context, const CaptureReport& report) {
  std::string line = "# ";
  line += Place(context);
  line += ": ";
  switch (report.kind) {
    case CaptureReport::Kind::WebSocket:
      if (report.byPort) {
        line += "WebSocket by its port, no handshake seen";
        break;
      }
      line += "WebSocket, subprotocol ";
      AppendQuotedOrNone(line, report.protocol);
      line += ", extensions ";
      AppendQuotedOrNone(line, report.extensions);
      break;
    case CaptureReport::Kind::Text:
      line += "text message, " + std::to_string(report.size) + (report.size == 1 ? " byte" : " bytes");
      break;
    case CaptureReport::Kind::Close:
      // Tests whether a code is present, not its value.
      line += report.code ? "close, code " + std::to_string(*report.code) : std::string("close, no code");
      break;
    case CaptureReport::Kind::Tls:
      line += "TLS, not decodable";
      break;
    case CaptureReport::Kind::NotWebSocket:
      line += "not WebSocket";
      break;
  }
  return line;
}

std::string StreamProblemText(const CaptureContext& context, StreamProblem problem) {
  std::string text;
  switch (problem) {
    case StreamProblem::Lost:
      text = "Bytes lost";
      break;
    case StreamProblem::BadFrame:
      text = "Malformed WebSocket frame";
      break;
    case StreamProblem::NoInflate:
      text = "Compressed message does not inflate";
      break;
    case StreamProblem::TooLarge:
      text = "Message too large";
      break;
  }
  text += " in stream " + std::to_string(context.stream) + ", " + Direction(context);
  return text;
}

std::string FileProblemText(FileProblem problem) {
  return problem == FileProblem::CutShort ? "Capture file cut short" : "Capture file garbled";
}

// Nothing is escaped, as times and addresses hold no character that a JSON string must escape.
std::string JsonFields(const CaptureContext& context) {
  std::string json = "\"frame\":" + std::to_string(context.frame);
  json += ",\"time\":\"" + TimeText(context.seconds, context.nanoseconds, true) + "\"";
  json += ",\"src\":\"" + EndpointText(context.source) + "\"";
  json += ",\"dst\":\"" + EndpointText(context.destination) + "\"";
  json += ",\"stream\":" + std::to_string(context.stream);
  json += context.fromClient ? ",\"from\":\"client\"," : ",\"from\":\"server\",";
  return json;
}

// The fragment has no closing brace or trailing comma, so that CaptureWrites::JsonReport can
// append a handshake's further members before it closes the object.
std::string JsonReport(const CaptureReport& report) {
  switch (report.kind) {
    case CaptureReport::Kind::WebSocket:
      if (report.byPort) return "\"kind\":\"websocket\",\"by\":\"port\"";
      return "\"kind\":\"websocket\",\"by\":\"handshake\"";
    case CaptureReport::Kind::Text:
      return "\"kind\":\"text\",\"bytes\":" + std::to_string(report.size);
    case CaptureReport::Kind::Close:
      return std::string("\"kind\":\"close\",\"code\":") +
             (report.code ? std::to_string(*report.code) : "null");
    case CaptureReport::Kind::Tls:
      return "\"kind\":\"tls\"";
    case CaptureReport::Kind::NotWebSocket:
      return "\"kind\":\"not websocket\"";
  }
  return {};
}

}  // namespace wirepeek::CaptureLines
