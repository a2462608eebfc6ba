#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sink/json_sink.h"

namespace wirepeek {

// Where a packet of an export came from: shown on the line before its
// output, and as the first members of every JSON object printed for it.
struct MessageOrigin {
  // Each only when the export held it.
  std::optional<std::int64_t> unixMicroseconds;  // since 1970, not before
  std::optional<bool> fromPage;                  // sent by the page, or received
  std::string_view url;                          // the connection's URL
  std::uint64_t index = 0;                       // the message's place in the connection, from 0
};

// The separator line, in the form of -l's "==> line 12 <==" and with the
// time of a capture's, around the URL, which the renderer writes as packet
// text so that it cannot drive a terminal: "==> 2026-12-21 04:00:00.123456
// UTC, page to server, " and ", message 3 <==". A member the export lacked
// shows as "?".
struct OriginSeparator {
  std::string head;
  std::string tail;
};
OriginSeparator SeparatorOf(const MessageOrigin& origin);

// "time", "from" ("page" or "server"), "url" and "index", each followed by a
// comma; a member the export lacked is null. Made once for a message and
// written at the head of every object printed for it: a URL that needs no
// escape is part of one piece of text.
class OriginMembers {
 public:
  explicit OriginMembers(const MessageOrigin& origin);
  void Write(JsonSink& sink) const;

 private:
  std::string head_;      // up to the URL's string, or the whole text
  std::string_view url_;  // empty when it is in head_
  std::string tail_;      // after the URL's string
};

}  // namespace wirepeek
