#include "render/message_origin.h"

#include <algorithm>

#include "render/capture_lines.h"

namespace wirepeek {

namespace {

// yyyy-MM-dd HH:mm:ss.ffffff UTC, or ISO 8601 with `iso`, as a capture's.
std::string TimeText(std::int64_t unixMicroseconds, bool iso) {
  const std::int64_t seconds = unixMicroseconds / 1'000'000;
  const auto nanoseconds = static_cast<std::uint32_t>(unixMicroseconds % 1'000'000) * 1000;
  return CaptureLines::TimeText(seconds, nanoseconds, iso);
}

// Printable ASCII without the quote and the backslash: JSON as it is.
bool NeedsNoEscape(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\'; });
}

}  // namespace

OriginSeparator SeparatorOf(const MessageOrigin& origin) {
  OriginSeparator separator{"==> ", ", message "};
  separator.head += origin.unixMicroseconds ? TimeText(*origin.unixMicroseconds, false) : "?";
  separator.head +=
      origin.fromPage ? (*origin.fromPage ? ", page to server, " : ", server to page, ") : ", ?, ";
  separator.tail += std::to_string(origin.index);
  separator.tail += " <==";
  return separator;
}

OriginMembers::OriginMembers(const MessageOrigin& origin) {
  head_ = "\"time\":";
  if (origin.unixMicroseconds) {
    head_ += '"';
    head_ += TimeText(*origin.unixMicroseconds, true);
    head_ += '"';
  } else {
    head_ += "null";
  }
  head_ += ",\"from\":";
  head_ += origin.fromPage ? (*origin.fromPage ? "\"page\"" : "\"server\"") : "null";
  head_ += ",\"url\":";
  tail_ = ",\"index\":";
  tail_ += std::to_string(origin.index);
  tail_ += ',';
  if (NeedsNoEscape(origin.url)) {
    head_ += '"';
    head_ += origin.url;
    head_ += '"';
    head_ += tail_;
    tail_.clear();
  } else {
    url_ = origin.url;
  }
}

void OriginMembers::Write(JsonSink& sink) const {
  sink.Write(head_);
  if (tail_.empty()) return;
  // The URL comes from a parsed JSON string, so it is valid UTF-8.
  [[maybe_unused]] const bool replaced = sink.WriteString(url_);
  sink.Write(tail_);
}

}  // namespace wirepeek
