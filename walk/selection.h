#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <vector>

#include "walk/message_head.h"

namespace wirepeek {

// Which messages a run prints. Topic, kind and type are known once a
// message's head is read; whether it holds an error only once its value has
// been read, so such a message is read ahead before it prints.
struct Selection {
  struct TopicRange {
    std::int64_t first;
    std::int64_t last;

    friend bool operator==(const TopicRange&, const TopicRange&) = default;
  };
  enum class Verdict { Skip, Print, PrintIfError };

  std::vector<TopicRange> topics;  // empty: every topic
  bool updates = true;             // --kind
  bool rtt = true;
  std::bitset<256> types;  // by data type code; none set: every code
  bool errorsOnly = false;

  // Whether any option narrows the run, so that it needs the selecting walk.
  bool Narrows() const { return !topics.empty() || !updates || !rtt || types.any() || errorsOnly; }

  // Topics first: in a run that selects, most messages are skipped, and
  // most often by topic.
  [[gnu::always_inline]] Verdict Judge(const MessageHead& head) const {
    if (!topics.empty() && !HasTopic(head.topicId)) return Verdict::Skip;
    if (!(head.Rtt() ? rtt : updates)) return Verdict::Skip;
    if (types.any() && !types[head.dataType]) return Verdict::Skip;
    return errorsOnly ? Verdict::PrintIfError : Verdict::Print;
  }

  friend bool operator==(const Selection&, const Selection&) = default;

 private:
  bool HasTopic(std::int64_t topic) const {
    return std::ranges::any_of(
        topics, [topic](const TopicRange& range) { return topic >= range.first && topic <= range.last; });
  }
};

}  // namespace wirepeek
