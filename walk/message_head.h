#pragma once

#include <cstdint>

#include "walk/data_type.h"

namespace wirepeek {

// The three leading elements of a message, read before anything of it is
// printed.
struct MessageHead {
  std::int64_t topicId;
  // A signed count of 100-nanosecond ticks, which the frame holds in 64
  // unsigned bits.
  std::int64_t timestamp;
  std::uint8_t dataType;
  // Where its array header begins in the frame, for a renderer that
  // measures messages (ValueEnd).
  std::int32_t offset = 0;

  // Topic -1 carries round-trip-time messages; a timestamp marks a response.
  bool Rtt() const { return topicId == kRttTopic; }
  bool RttResponse() const { return Rtt() && timestamp != 0; }
};

}  // namespace wirepeek
