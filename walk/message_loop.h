#pragma once

#include <cassert>
#include <cstdint>
#include <new>

#include "base/exception.h"
#include "base/signal_checkpoint.h"
#include "msgpack/message_pack_reader.h"
#include "walk/message_head.h"
#include "walk/token_role.h"
#include "walk/typed_value.h"
#include "walk/value_walk.h"
#include "walk/walk_error.h"

namespace wirepeek {

// The walk over a whole frame: each message's header elements, then its
// value by data type code, reported to `Renderer` in the order of printing,
// up to the first fatal error. The walk is written once; what it reports
// becomes coloured text or JSON in the renderer.
template <typename Renderer>
class MessageLoop {
 public:
  explicit MessageLoop(Renderer& out) : out_(out), values_(out), typed_(out, values_) {}

  void ReadBytes(MessagePackReader& reader) {
    values_.Reset();
    while (!reader.AtEnd()) {
      SignalCheckpoint::Pass();
      try {
        if (!readMessage(reader)) break;
      } catch (const Exception& failure) {
        // Always the main reader's offset, also for a failure inside a raw payload.
        out_.Error(WalkError::Raised(failure, reader.Offset()));
        break;
      } catch (const std::bad_alloc&) {
        // The run ends; what was printed is closed where the output needs it.
        out_.CloseAfterOutOfMemory(values_.Open());
        throw;
      }
    }
    out_.EndFrame(values_.Open());
  }

 private:
  // One message; false when the loop must stop.
  [[gnu::always_inline]] bool readMessage(MessagePackReader& reader) {
    assert(!reader.AtEnd());
    using Kind = TokenRole::Kind;
    std::int32_t count;
    std::int32_t start = TokenReports::Start<Renderer>(reader);
    if (!reader.TryReadArrayHeader(count)) {
      out_.Error(WalkError::Unexpected(reader.PeekType(), WalkError::Context::MessageArray, reader.Offset()));
      return false;
    }
    TokenReports::Read(out_, reader, start, {Kind::Message});
    if (count != 4) {
      out_.Error(WalkError::WrongLength(count, reader.Offset()));
      return false;
    }
    MessageHead head;
    start = TokenReports::Start<Renderer>(reader);
    head.topicId = reader.ReadInt64();
    TokenReports::Read(out_, reader, start, {Kind::TopicId});
    start = TokenReports::Start<Renderer>(reader);
    head.timestamp = static_cast<std::int64_t>(reader.ReadUInt64());
    TokenReports::Read(out_, reader, start, {Kind::Timestamp});
    start = TokenReports::Start<Renderer>(reader);
    head.dataType = reader.ReadByte();
    TokenReports::Read(out_, reader, start, {Kind::DataTypeCode});
    out_.BeginMessage(head);
    if (!typed_.WriteTypedValue(reader, head)) return false;
    out_.EndMessage(head);
    return true;
  }

  Renderer& out_;
  ValueWalk<Renderer> values_;
  TypedValue<Renderer> typed_;
};

}  // namespace wirepeek
