#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "msgpack/big_endian.h"
#include "msgpack/message_pack_code.h"
#include "walk/message_head.h"

namespace wirepeek::UsualHead {

// The longest head this form reads: the array header, two 9-byte integers
// and the data type code.
inline constexpr std::size_t kLongest = 20;

namespace detail {

// The integer token at `token`, with at least 9 bytes there: its size, or
// 0 for any code but a fixint or a uint or int 8-64.
inline int Integer(const std::uint8_t* token, std::int64_t& value) {
  const std::uint8_t code = token[0];
  if (MessagePackCode::IsFixInt(code)) {
    value = static_cast<std::int8_t>(code);
    return 1;
  }
  // A timestamp's usual form, without the width's shifts.
  if (code == 0xcf) {
    value = static_cast<std::int64_t>(MessagePackPrimitives::LoadBigEndian<std::uint64_t>(token + 1));
    return 9;
  }
  if (!MessagePackCode::IsFixedWidthInteger(code)) return 0;
  value = MessagePackCode::LoadFixedWidthInteger(token);
  return MessagePackCode::FixedWidthTokenSize(code);
}

}  // namespace detail

// A message's head in its usual form, decoded in one go from the bytes at
// the cursor, with no bound checked twice: every message passes here, and
// in a run that selects, the head is most of what a message costs. The
// head's size, or 0 where the general reads must judge it: a head that may
// be cut, other forms, and every head the reads would refuse. The value of
// each element is the one the general reads give.
inline int Read(Bytes rest, MessageHead& head) {
  if (rest.size() < kLongest || rest[0] != 0x94) return 0;
  const std::uint8_t* token = rest.data() + 1;
  const int topic = detail::Integer(token, head.topicId);
  // A uint 64 of 2^63 or more does not fit a topic id.
  if (topic == 0 || (head.topicId < 0 && token[0] == 0xcf)) return 0;
  token += topic;
  const int timestamp = detail::Integer(token, head.timestamp);
  // A negative int does not fit the unsigned timestamp; a uint 64 holds
  // all 64 bits.
  if (timestamp == 0 || (head.timestamp < 0 && token[0] != 0xcf)) return 0;
  token += timestamp;
  if (token[0] > 0x7f) return 0;
  head.dataType = token[0];
  return 1 + topic + timestamp + 1;
}

}  // namespace wirepeek::UsualHead
