/*
 * Turns comma-separated text into the topic ranges, kind flags and type codes of a `Selection`.
 * The three list functions share one splitter, which hands items to their lambdas and stops at the
 * first one refused. Topics and types are stored as they are read, so a false return can leave
 * earlier items in the selection.
 */
#include "cli/selection_lists.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "walk/data_type.h"

namespace wirepeek {

namespace {

// Calls `add` with each item between commas; false when an item is empty
// or `add` refuses it.
template <typename Add>
bool EachItem(std::string_view list, Add add) {
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // A trailing comma, as in "5,", fails here too: the rest is an empty item.
    if (item.empty() || !add(item)) return false;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

// A whole decimal integer, with an optional minus sign.
template <typename Integer>
std::optional<Integer> WholeNumber(std::string_view text) {
  Integer value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // "7x" fails on `stop`, a value out of range on `error`.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// "7", "-1", "7-9", "-3--1": the range's dash is the first after a digit.
std::optional<Selection::TopicRange> TopicRange(std::string_view item) {
  // Starting at 1 skips a leading minus: "-3--1" splits at index 2 into -3 and -1, while "-1"
  // stays one topic.
  const std::size_t dash = item.find('-', 1);
  if (dash == std::string_view::npos) {
    const std::optional<std::int64_t> topic = WholeNumber<std::int64_t>(item);
    if (!topic) return std::nullopt;
    return Selection::TopicRange{*topic, *topic};
  }
  const std::optional<std::int64_t> first = WholeNumber<std::int64_t>(item.substr(0, dash));
  const std::optional<std::int64_t> last = WholeNumber<std::int64_t>(item.substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return Selection::TopicRange{*first, *last};
}

}  // namespace

bool AddTopicList(std::string_view list, Selection& selection) {
  return EachItem(list, [&](std::string_view item) {
    const std::optional<Selection::TopicRange> range = TopicRange(item);
    if (range) selection.topics.push_back(*range);
    return range.has_value();
  });
}

bool AddKindList(std::string_view list, Selection& selection) {
  bool updates = false;
  bool rtt = false;
  const bool known = EachItem(list, [&](std::string_view item) {
    if (item == "update") {
      updates = true;
    } else if (item == "rtt") {
      rtt = true;
    } else {
      return false;
    }
    return true;
  });
  // Assigned, not merged: a second call replaces the first one's kinds, and even a refused list
  // overwrites both flags.
  selection.updates = updates;
  selection.rtt = rtt;
  return known;
}

bool AddTypeList(std::string_view list, Selection& selection) {
  return EachItem(list, [&](std::string_view item) {
    const std::optional<unsigned> number = WholeNumber<unsigned>(item);
    for (unsigned code = 0; code < DataTypes::kNames.size(); ++code) {
      const std::string_view name = DataTypes::NameOf(static_cast<std::uint8_t>(code));
      // A code without a name is refused, and an item that parses as a number is never compared
      // with names.
      if (!name.empty() && (number ? *number == code : item == name)) {
        selection.types.set(code);
        return true;
      }
    }
    return false;
  });
}

}  // namespace wirepeek
