#include "render/message_origin.h"

#include <algorithm>
#include <cassert>

#include "text/text_forms.h"

namespace wirepeek {

std::string IsoMicroseconds(std::int64_t unixMicroseconds) {
  assert(unixMicroseconds >= 0);
  const std::optional<TextForms::UtcInstant> instant = TextForms::UtcInstant::From(unixMicroseconds / 1000);
  assert(instant);
  char text[TextForms::kMaxLength];
  // The milliseconds' form, with three more digits before its "Z".
  char* end = TextForms::FormatIsoUtcDateTime(text, *instant) - 1;
  const auto micros = static_cast<int>(unixMicroseconds % 1000);
  *end++ = static_cast<char>('0' + micros / 100);
  *end++ = static_cast<char>('0' + micros / 10 % 10);
  *end++ = static_cast<char>('0' + micros % 10);
  *end++ = 'Z';
  return {text, end};
}

OriginSeparator SeparatorOf(const MessageOrigin& origin) {
  OriginSeparator separator{"==> ", " message "};
  separator.head += origin.unixMicroseconds ? IsoMicroseconds(*origin.unixMicroseconds) : "?";
  separator.head += origin.fromPage ? (*origin.fromPage ? " sent " : " received ") : " ? ";
  separator.tail += std::to_string(origin.index);
  separator.tail += " <==";
  return separator;
}

namespace {

// Printable ASCII without the quote and the backslash: JSON as it is.
bool NeedsNoEscape(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\'; });
}

}  // namespace

OriginMembers::OriginMembers(const MessageOrigin& origin) {
  head_ = "\"time\":";
  if (origin.unixMicroseconds) {
    head_ += '"';
    head_ += IsoMicroseconds(*origin.unixMicroseconds);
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
