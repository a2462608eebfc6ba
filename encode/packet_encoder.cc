#include "encode/packet_encoder.h"

#include "encode/error_text.h"
#include "text/text_forms.h"

namespace wirepeek {

namespace {

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

std::optional<std::string> PacketEncoder::Line(std::string_view text, LineNumber number) {
  if (IsBlank(text)) return std::nullopt;
  const std::size_t before = frame_.size();
  MessageEncoder::Outcome outcome = messages_.Encode(text, frame_);
  const std::string error =
      outcome.error.empty() ? "" : ErrorText::Joined({"line ", std::to_string(number), ": ", outcome.error});
  // A line that does not say its group may belong to the one open: that
  // stays unwritten.
  if (!error.empty() && !outcome.group) return error;
  if (outcome.group != group_) {
    // A new group: the one before is whole, and the message just appended
    // (if any) begins the new one.
    if (group_) WriteGroup(before);
    group_ = outcome.group;
  }
  if (!error.empty()) return error;
  hasMessages_ = hasMessages_ || outcome.message;
  return std::nullopt;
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
