#include "render/capture_lines.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>

#include "text/civil_date.h"

namespace wirepeek::CaptureLines {

namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDays = 719'162;

std::string Direction(const CaptureContext& context) {
  return context.fromClient ? "client to server" : "server to client";
}

// "frame 12, TIME, SRC -> DST, stream 0, client to server"
std::string Place(const CaptureContext& context) {
  std::string text = "frame ";
  text += std::to_string(context.frame);
  text += ", ";
  text += TimeText(context.seconds, context.nanoseconds, false);
  text += ", ";
  text += EndpointText(context.source);
  text += " -> ";
  text += EndpointText(context.destination);
  text += ", stream ";
  text += std::to_string(context.stream);
  text += ", ";
  text += Direction(context);
  return text;
}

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

std::string EndpointText(const Endpoint& endpoint) {
  std::array<char, INET6_ADDRSTRLEN> address{};
  ::inet_ntop(endpoint.v6 ? AF_INET6 : AF_INET, endpoint.address.data(), address.data(),
              static_cast<socklen_t>(address.size()));
  std::string text;
  if (endpoint.v6) text += '[';
  text += address.data();
  if (endpoint.v6) text += ']';
  text += ':';
  text += std::to_string(endpoint.port);
  return text;
}

std::string TimeText(std::int64_t seconds, std::uint32_t nanoseconds, bool iso) {
  seconds += nanoseconds / 1'000'000'000;
  const std::uint32_t micro = nanoseconds % 1'000'000'000 / 1000;
  std::int64_t days = seconds / 86400;
  std::int64_t ofDay = seconds % 86400;
  if (ofDay < 0) {
    ofDay += 86400;
    --days;
  }
  const std::int64_t fromYear1 = days + kEpochDays;
  std::array<char, 64> text{};
  if (fromYear1 < 0 || fromYear1 >= TextForms::kDaysFrom0001To9999) {
    // Beyond the years a date shows: the seconds since 1970 themselves.
    std::snprintf(text.data(), text.size(), "%lld.%06u", static_cast<long long>(seconds), micro);
    return text.data();
  }
  const TextForms::CivilDate date = TextForms::CivilFromDays(static_cast<std::uint32_t>(fromYear1));
  const auto hms = static_cast<unsigned>(ofDay);
  std::snprintf(text.data(), text.size(),
                iso ? "%04u-%02u-%02uT%02u:%02u:%02u.%06uZ" : "%04u-%02u-%02u %02u:%02u:%02u.%06u UTC",
                date.year, date.month, date.day, hms / 3600, hms / 60 % 60, hms % 60, micro);
  return text.data();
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

std::string JsonFields(const CaptureContext& context) {
  std::string json = "\"frame\":" + std::to_string(context.frame);
  json += ",\"time\":\"" + TimeText(context.seconds, context.nanoseconds, true) + "\"";
  json += ",\"src\":\"" + EndpointText(context.source) + "\"";
  json += ",\"dst\":\"" + EndpointText(context.destination) + "\"";
  json += ",\"stream\":" + std::to_string(context.stream);
  json += context.fromClient ? ",\"from\":\"client\"," : ",\"from\":\"server\",";
  return json;
}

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
