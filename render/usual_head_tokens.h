#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "render/dumped_token.h"
#include "walk/message_head.h"
#include "walk/token_role.h"

namespace wirepeek {

// A message's head in its usual form as the walk reports it to the dump, in
// one go: its four tokens stand one after the other from `offset`, and only
// the topic id and the timestamp vary in size. The dump holds it until the
// message's extent is known, instead of four tokens of its own.
struct UsualHeadTokens {
  std::int32_t offset;  // of the message's array header
  std::int32_t topicSize;
  std::int32_t timestampSize;
  std::int32_t message;  // from 1
  // The message's, as a message token's extent: TokenExtents::kCut or
  // kUnmeasured where the walk ahead found no end.
  std::int32_t extent;
  MessageHead head;

  std::int32_t TopicOffset() const { return offset + 1; }
  std::int32_t TimestampOffset() const { return TopicOffset() + topicSize; }
  std::int32_t CodeOffset() const { return TimestampOffset() + timestampSize; }
  std::int32_t End() const { return CodeOffset() + 1; }

  // The four tokens as the dump would have made them one by one, for a
  // writer that has no lines of its own for a head.
  template <typename Each>
  void ForEachToken(Bytes frame, Each each) const {
    using Kind = TokenRole::Kind;
    const auto token = [&](std::int32_t at, std::int32_t length, Kind kind) {
      DumpedToken dumped;
      dumped.offset = at;
      dumped.bytes = frame.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
      dumped.extent = kind == Kind::Message ? extent : length;
      dumped.role = {kind};
      dumped.depth = kind == Kind::Message ? 0 : 1;
      dumped.message = message;
      dumped.payloadOffset = -1;
      dumped.key = Bytes();
      DumpedTokens::Decode(dumped);
      each(static_cast<const DumpedToken&>(dumped));
    };
    token(offset, 1, Kind::Message);
    token(TopicOffset(), topicSize, Kind::TopicId);
    token(TimestampOffset(), timestampSize, Kind::Timestamp);
    token(CodeOffset(), 1, Kind::DataTypeCode);
  }
};

}  // namespace wirepeek
