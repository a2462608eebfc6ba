/*
 * Matches shown strings to a list of original byte strings with an index that only moves forward:
 * Reset() decodes the list and rewinds the index, and each match in Original() uses up one entry,
 * so strings must be asked for in list order.
 */
#include "encode/replaced_strings.h"

#include <cstdint>
#include <span>

#include "base/utf8.h"
#include "input/base64.h"

namespace wirepeek {

std::string ShownAsUtf8(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8::Step step = Utf8::Next(bytes);
    shown.append(step.wellFormed ? bytes.substr(0, step.length) : std::string_view("\xef\xbf\xbd"));
    bytes.remove_prefix(step.length);
  }
  return shown;
}

bool ReplacedStrings::Reset(std::vector<std::string> base64Entries) {
  entries_ = std::move(base64Entries);
  next_ = 0;
  for (std::string& entry : entries_) {
    // Three bytes for each four characters and three more for a partial group: 8 characters get 9
    // bytes, cut below to the count written.
    std::string bytes(entry.size() / 4 * 3 + 3, '\0');
    const auto* input = reinterpret_cast<const std::uint8_t*>(entry.data());
    auto* output = reinterpret_cast<std::uint8_t*>(bytes.data());
    const Base64DecodeResult decoded =
        DecodeBase64(std::span(input, entry.size()), std::span(output, bytes.size()));
    if (decoded.status != OperationStatus::Done) return false;
    bytes.resize(decoded.written);
    entry = std::move(bytes);
  }
  return true;
}

// The result views either the argument or an entry held here, which the next Reset() or Clear()
// ends.
std::string_view ReplacedStrings::Original(std::string_view shown) {
  if (next_ == entries_.size() || shown.find("\xef\xbf\xbd") == std::string_view::npos) return shown;
  const std::string& entry = entries_[next_];
  // A mismatch leaves the entry waiting for a later string.
  if (ShownAsUtf8(entry) != shown) return shown;
  ++next_;
  return entry;
}

}  // namespace wirepeek
