#include "render/message_origin.h"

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

void WriteOriginMembers(JsonSink& sink, const MessageOrigin& origin) {
  sink.Write("\"time\":");
  if (origin.unixMicroseconds) {
    sink.Write('"');
    sink.Write(IsoMicroseconds(*origin.unixMicroseconds));
    sink.Write('"');
  } else {
    sink.Write("null");
  }
  sink.Write(",\"from\":");
  sink.Write(origin.fromPage ? (*origin.fromPage ? "\"page\"" : "\"server\"") : "null");
  sink.Write(",\"url\":");
  // The URL comes from a parsed JSON string, so it is valid UTF-8.
  [[maybe_unused]] const bool replaced = sink.WriteString(origin.url);
  sink.Write(",\"index\":");
  sink.Write(std::to_string(origin.index));
  sink.Write(',');
}

}  // namespace wirepeek
