/*
 * Reads the HTTP heads that open a WebSocket connection, with free functions that keep no state
 * between calls. HeadLength finds where a head ends; IsRequest and ParseResponse then look at that
 * head through Header, which matches names in any letter case. The extensions text that
 * ParseResponse returns is what Deflate turns into the compression settings of one sender, so it
 * is read once for each side.
 */
#include "input/capture/http_upgrade.h"

#include <cctype>
#include <charconv>

namespace wirepeek::HttpUpgrade {

namespace {

// std::tolower is undefined for negative values, so bytes from 0x80 up pass through unsigned char
// first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (Lower(a[k]) != Lower(b[k])) return false;
  }
  return true;
}

// Finds the word anywhere in the text, so a list such as "h2c, WebSocket" matches; a word longer
// than the text never does.
bool ContainsLetters(std::string_view text, std::string_view word) {
  for (std::size_t k = 0; k + word.size() <= text.size(); ++k) {
    if (SameLetters(text.substr(k, word.size()), word)) return true;
  }
  return false;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Every value of the header `name`, joined with ", " as RFC 9110 allows.
std::string Header(std::string_view head, std::string_view name) {
  std::string values;
  // Starting at the first line break skips the request or status line, which is no header.
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos && at + 2 < head.size()) {
    const std::size_t begin = at + 2;
    const std::size_t end = head.find("\r\n", begin);
    const std::string_view line = head.substr(begin, end == std::string_view::npos ? end : end - begin);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && SameLetters(Trim(line.substr(0, colon)), name)) {
      if (!values.empty()) values += ", ";
      values += Trim(line.substr(colon + 1));
    }
    // The break that ends this line also opens the next one. The blank line gives an empty line
    // without a colon, which adds nothing.
    at = end;
  }
  return values;
}

}  // namespace

std::optional<std::size_t> HeadLength(std::string_view bytes) {
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  // The four bytes of the blank line count too: "GET / HTTP/1.1" and its blank line give 14 + 4 =
  // 18.
  return end + 4;
}

bool IsRequest(std::string_view head) {
  return head.starts_with("GET ") && ContainsLetters(Header(head, "upgrade"), "websocket");
}

Response ParseResponse(std::string_view head) {
  Response response;
  const std::size_t space = head.find(' ');
  response.accepted = head.starts_with("HTTP/") && space != std::string_view::npos &&
                      head.substr(space + 1).starts_with("101") &&
                      ContainsLetters(Header(head, "upgrade"), "websocket");
  // Both are filled in even when the response is not accepted, so `accepted` has to be checked
  // first.
  response.protocol = Header(head, "sec-websocket-protocol");
  response.extensions = Header(head, "sec-websocket-extensions");
  return response;
}

DeflateSettings Deflate(std::string_view extensions, bool fromClient) {
  DeflateSettings settings;
  const std::string_view side = fromClient ? "client_" : "server_";
  // Extensions are separated by ",", their parameters by ";".
  while (!extensions.empty()) {
    const std::size_t comma = extensions.find(',');
    std::string_view extension = extensions.substr(0, comma);
    extensions = comma == std::string_view::npos ? std::string_view() : extensions.substr(comma + 1);
    const std::size_t semicolon = extension.find(';');
    if (!SameLetters(Trim(extension.substr(0, semicolon)), "permessage-deflate")) continue;
    settings.enabled = true;
    extension = semicolon == std::string_view::npos ? std::string_view() : extension.substr(semicolon + 1);
    while (!extension.empty()) {
      const std::size_t next = extension.find(';');
      const std::string_view parameter = Trim(extension.substr(0, next));
      extension = next == std::string_view::npos ? std::string_view() : extension.substr(next + 1);
      const std::size_t equals = parameter.find('=');
      const std::string_view name = Trim(parameter.substr(0, equals));
      std::string_view value =
          equals == std::string_view::npos ? std::string_view() : Trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      // Parameters of the other side are passed over: with `fromClient`,
      // "server_no_context_takeover" changes nothing.
      if (!name.starts_with(side)) continue;
      const std::string_view what = name.substr(side.size());
      if (SameLetters(what, "no_context_takeover")) settings.noContextTakeover = true;
      int bits = 0;
      // For the server, "server_max_window_bits=10" sets 10. Without a value, or with one outside
      // 8 to 15, the number is not taken and windowBits stays as it was, 15 by default.
      if (SameLetters(what, "max_window_bits") &&
          std::from_chars(value.data(), value.data() + value.size(), bits).ec == std::errc() && bits >= 8 &&
          bits <= 15) {
        settings.windowBits = bits;
      }
    }
    // The first permessage-deflate is the one in force.
    break;
  }
  return settings;
}

}  // namespace wirepeek::HttpUpgrade
