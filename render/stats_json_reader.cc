/*
 * Turns printed statistics back into counts, one line at a time. Each line is split into names and
 * value texts by FlatObject, then ReadTopic or ReadTotals converts the texts to numbers. Topic
 * objects gather in run_, and a totals object closes the run by merging it into stats_ and
 * emptying run_. A topic line that does not parse or comes out of order is refused before it
 * enters run_.
 */
#include "render/stats_json_reader.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <string>

namespace wirepeek {

namespace {

// A flat JSON object of the form StatsJson writes: names to the text of
// their values, and the one nested object "types" of counts. Strings hold
// no escapes there.
class FlatObject {
 public:
  // Consumes text_ from the front as it goes. The stored names and values are views into `text`,
  // which must outlive this object, and the maps are not cleared, so each line needs a fresh
  // FlatObject.
  bool Parse(std::string_view text) {
    text_ = text;
    if (!Take('{')) return false;
    if (Take('}')) return AtEnd();
    do {
      std::string_view name;
      if (!String(name) || !Take(':')) return false;
      if (name == "types") {
        if (!Types()) return false;
        // In a do-while this jumps to the Take(',') test, so another member may follow "types".
        continue;
      }
      std::string_view value;
      if (Peek() == '"') {
        if (!String(value)) return false;
      } else {
        value = Scalar();
        if (value.empty()) return false;
      }
      // A repeated name fails the line rather than letting one value win.
      if (!fields_.emplace(name, value).second) return false;
    } while (Take(','));
    return Take('}') && AtEnd();
  }

  std::optional<std::string_view> Field(std::string_view name) const {
    const auto found = fields_.find(name);
    if (found == fields_.end()) return std::nullopt;
    return found->second;
  }
  const std::map<std::string_view, std::string_view, std::less<>>& Types() const { return types_; }

 private:
  char Peek() const { return text_.empty() ? '\0' : text_.front(); }
  bool AtEnd() const { return text_.empty(); }
  bool Take(char c) {
    if (Peek() != c) return false;
    text_.remove_prefix(1);
    return true;
  }
  bool String(std::string_view& out) {
    if (!Take('"')) return false;
    // Stopping at a backslash too means a string with an escape is refused, not cut short at an
    // escaped quote.
    const std::size_t end = text_.find_first_of("\"\\");
    if (end == std::string_view::npos || text_[end] != '"') return false;
    out = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return true;
  }
  std::string_view Scalar() {
    // With no delimiter left, npos shrinks to the size and the rest is taken. The delimiter itself
    // stays for the caller's Take.
    const std::size_t end = std::min(text_.find_first_of(",}"), text_.size());
    const std::string_view value = text_.substr(0, end);
    text_.remove_prefix(end);
    return value;
  }
  bool Types() {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    do {
      std::string_view name;
      if (!String(name) || !Take(':')) return false;
      const std::string_view count = Scalar();
      if (count.empty() || !types_.emplace(name, count).second) return false;
    } while (Take(','));
    return Take('}');
  }

  std::string_view text_;
  std::map<std::string_view, std::string_view, std::less<>> fields_;
  std::map<std::string_view, std::string_view, std::less<>> types_;
};

// The number must fill the whole text: "12x" stops early and fails, as does a value out of range
// for Integer.
template <typename Integer>
bool Number(std::optional<std::string_view> text, Integer& out) {
  if (!text) return false;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, out);
  return error == std::errc() && stop == end;
}

// A sum of ticks, beyond 64 bits.
bool Sum(std::optional<std::string_view> text, TickSum& out) {
  if (!text || text->empty()) return false;
  std::string_view digits = *text;
  const bool negative = digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  // Thirty-eight nines stay below 2^127, about 1.7 * 10^38, so the loop cannot pass a signed
  // 128-bit range.
  if (digits.empty() || digits.size() > 38) return false;
  out = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  if (negative) out = -out;
  return true;
}

bool ReadTopic(const FlatObject& object, std::int64_t& id, TopicStats& topic) {
  if (!Number(object.Field("topic"), id) || !Number(object.Field("messages"), topic.messages) ||
      !Number(object.Field("bytes"), topic.bytes) || !Number(object.Field("errors"), topic.errors))
    return false;
  std::uint64_t typed = 0;
  for (const auto& [name, count] : object.Types()) {
    std::size_t slot = 0;
    while (slot < TopicStats::kTypeSlots && TopicStats::SlotName(slot) != name) ++slot;
    if (slot == TopicStats::kTypeSlots || !Number(std::optional(count), topic.types[slot])) return false;
    typed += topic.types[slot];
  }
  // The counts by type must add up to the messages: 3 and 2 pass with "messages" 5, but not with
  // 6.
  if (typed != topic.messages || topic.messages == 0) return false;
  if (!object.Field("first")) return true;  // topic -1: counts only
  if (!Number(object.Field("first"), topic.first) || !Number(object.Field("last"), topic.last) ||
      !Number(object.Field("intervals"), topic.intervals) ||
      !Sum(object.Field("interval_sum"), topic.intervalSum) ||
      !Number(object.Field("backwards"), topic.backwards))
    return false;
  // Without intervals there is no smallest or largest one, so those members are not asked for.
  if (topic.intervals == 0) return true;
  return Sum(object.Field("interval_min"), topic.minInterval) &&
         Sum(object.Field("interval_max"), topic.maxInterval) &&
         Number(object.Field("largest_gap_end"), topic.maxIntervalEnd);
}

bool ReadTotals(const FlatObject& object, TrafficTotals& totals) {
  return Number(object.Field("packets"), totals.packets) &&
         Number(object.Field("messages"), totals.messages) && Number(object.Field("bytes"), totals.bytes) &&
         Number(object.Field("errors"), totals.errors) &&
         Number(object.Field("status_lines"), totals.statusLines);
}

}  // namespace

bool StatsJsonReader::ReadLine(std::string_view line) {
  FlatObject object;
  if (!object.Parse(line)) return false;
  const std::optional<std::string_view> kind = object.Field("kind");
  if (kind == "topic") {
    std::int64_t id = 0;
    TopicStats topic;
    if (!ReadTopic(object, id, topic)) return false;
    // Topics come sorted, each once a run.
    if (!run_.topics.empty() && run_.topics.rbegin()->first >= id) return false;
    run_.topics.emplace(id, topic);
    begun_ = true;
    return true;
  }
  if (kind != "totals" || !ReadTotals(object, run_.totals)) return false;
  stats_.Merge(run_);
  // Emptying the run lets the next one start again from a lower topic id.
  run_ = {};
  begun_ = false;
  return true;
}

}  // namespace wirepeek
