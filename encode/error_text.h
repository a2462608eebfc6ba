#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace wirepeek::ErrorText {

// The pieces of a message in one string (GCC 12 warns wrongly of overlaps
// in chains of std::string +).
inline std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (const std::string_view piece : pieces) joined.append(piece);
  return joined;
}

// A piece of the input quoted in a message, cut short when long.
inline std::string Excerpt(std::string_view text) {
  constexpr std::size_t kMost = 40;
  if (text.size() <= kMost) return std::string(text);
  return Joined({text.substr(0, kMost), "..."});
}

}  // namespace wirepeek::ErrorText
