#include "encode/packet_encoder.h"

#include "encode/error_text.h"
#include "text/text_forms.h"

namespace wirepeek {

namespace {

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

std::optional<std::string> PacketEncoder::Line(std::string_view text, LineNumber number) {
  // A line that opens an object is not blank: no scan for white space.
  if ((text.empty() || text[0] != '{') && IsBlank(text)) return std::nullopt;
  const std::size_t before = frame_.size();
  if (std::optional<std::int64_t> group; messages_.EncodeUsual(text, group, frame_)) {
    NextGroup(group, before);
    hasMessages_ = true;
    return std::nullopt;
  }
  const MessageEncoder::Outcome outcome = messages_.Encode(text, frame_);
  if (!outcome.error.empty()) return Refused(outcome, number, before);
  NextGroup(outcome.group, before);
  hasMessages_ = hasMessages_ || outcome.message;
  return std::nullopt;
}

void PacketEncoder::NextGroup(std::optional<std::int64_t> group, std::size_t before) {
  if (group == group_) return;
  // A new group: the one before is whole, and the message just appended
  // (if any) begins the new one.
  if (group_) WriteGroup(before);
  group_ = group;
}

std::string PacketEncoder::Refused(const MessageEncoder::Outcome& outcome, LineNumber number,
                                   std::size_t before) {
  // A line that does not say its group may belong to the one open: that
  // stays unwritten.
  if (outcome.group) NextGroup(outcome.group, before);
  return ErrorText::Joined({"line ", std::to_string(number), ": ", outcome.error});
}

void PacketEncoder::WriteGroup(std::size_t size) {
  if (hasMessages_) {
    const Bytes frame(reinterpret_cast<const std::uint8_t*>(frame_.data()), size);
    switch (form_) {
      case PacketForm::Raw:
        out_.Append(std::string_view(frame_).substr(0, size));
        break;
      case PacketForm::Base64:
        text_.resize((frame.size() + 2) / 3 * 4);
        TextForms::FormatBase64(text_.data(), frame);
        out_.Append(text_);
        out_.Append('\n');
        break;
      case PacketForm::Hex: {
        text_.resize(frame.size() * 2);
        char* digit = text_.data();
        for (const std::uint8_t byte : frame) {
          *digit++ = "0123456789abcdef"[byte >> 4];
          *digit++ = "0123456789abcdef"[byte & 15];
        }
        out_.Append(text_);
        out_.Append('\n');
        break;
      }
    }
  }
  frame_.erase(0, size);
  hasMessages_ = false;
}

}  // namespace wirepeek
