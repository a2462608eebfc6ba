#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "base/exception.h"
#include "base/signal_checkpoint.h"
#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_reader.h"
#include "walk/message_head.h"
#include "walk/muted_renderer.h"
#include "walk/muted_scalar.h"
#include "walk/selection.h"
#include "walk/token_role.h"
#include "walk/typed_value.h"
#include "walk/usual_head.h"
#include "walk/value_walk.h"
#include "walk/walk_error.h"

namespace wirepeek {

// The walk over a whole frame: each message's header elements, then its
// value by data type code, reported to `Renderer` in the order of printing,
// up to the first fatal error. The walk is written once; what it reports
// becomes coloured text or JSON in the renderer. A renderer that selects
// messages judges each one by its head; one it does not take is read all
// the same, with its events muted, so that the walk stops where it would.
template <typename Renderer>
class MessageLoop {
 public:
  explicit MessageLoop(Renderer& out) : out_(out), values_(out), typed_(out, values_), muted_() {}

  void ReadBytes(MessagePackReader& reader) {
    values_.Reset();
    while (!reader.AtEnd()) {
      SignalCheckpoint::Pass();
      try {
        if (!readMessage(reader)) break;
      } catch (const Exception& failure) {
        // A message that does not print ends the run without a word.
        if constexpr (kSelects) {
          if (muted_.reading) break;
        }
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
    // Where the message begins, for a renderer that measures messages.
    std::int32_t begin = 0;
    if constexpr (kMeasures) begin = reader.Offset();
    MessageHead head;
    if (!readHead(reader, head)) return false;
    if constexpr (kMeasures) head.offset = begin;
    if constexpr (kSelects) {
      switch (out_.Judge(head)) {
        case Selection::Verdict::Skip:
          return readMuted(reader, head);
        case Selection::Verdict::PrintIfError:
          if (!erredAhead(reader, head)) return true;
          break;
        case Selection::Verdict::Print:
          break;
      }
    }
    out_.BeginMessage(head);
    if (!typed_.WriteTypedValue(reader, head)) return false;
    if constexpr (kMeasures) out_.ValueEnd(reader.Offset());
    out_.EndMessage(head);
    return true;
  }

  // False when the head ends the run, its error reported.
  [[gnu::always_inline]] bool readHead(MessagePackReader& reader, MessageHead& head) {
    const int size = UsualHead::Read(reader.Unread(), head);
    if (size != 0) [[likely]] {
      // A renderer that hears tokens gets each element's own extent, known
      // from its code in a usual head.
      if constexpr (HearsTokens<Renderer>) reportUsualHead(reader, head);
      reader.Consume(size);
      return true;
    }
    using Kind = TokenRole::Kind;
    std::int32_t count;
    std::int32_t start = TokenReports::Start<Renderer>(reader);
    if (!reader.TryReadArrayHeader(count)) {
      out_.Error(WalkError::Unexpected(reader.PeekType(), WalkError::Context::MessageArray, reader.Offset()));
      return false;
    }
    TokenReports::Read(out_, reader, start, {Kind::Message}, MessagePackType::Array);
    if (count != 4) {
      out_.Error(WalkError::WrongLength(count, reader.Offset()));
      return false;
    }
    ReadFailure failure;
    std::uint64_t ticks;
    start = TokenReports::Start<Renderer>(reader);
    if (!reader.TryReadInt64(head.topicId, failure)) return failedHead(reader, failure);
    TokenReports::Read(out_, reader, start, {Kind::TopicId});
    start = TokenReports::Start<Renderer>(reader);
    if (!reader.TryReadUInt64(ticks, failure)) return failedHead(reader, failure);
    head.timestamp = static_cast<std::int64_t>(ticks);
    TokenReports::Read(out_, reader, start, {Kind::Timestamp});
    start = TokenReports::Start<Renderer>(reader);
    if (!reader.TryReadByte(head.dataType, failure)) return failedHead(reader, failure);
    TokenReports::Read(out_, reader, start, {Kind::DataTypeCode});
    return true;
  }

  // The tokens of a head that UsualHead read, in the order of the reads;
  // or the head in one report, to a renderer that hears such heads whole.
  void reportUsualHead(const MessagePackReader& reader, const MessageHead& read) {
    using Kind = TokenRole::Kind;
    const std::uint8_t* head = reader.Unread().data();
    const auto integerSize = [](std::uint8_t code) {
      return MessagePackCode::IsFixInt(code) ? 1 : MessagePackCode::FixedWidthTokenSize(code);
    };
    const std::int32_t start = reader.Offset();
    const std::int32_t topic = integerSize(head[1]);
    const std::int32_t timestamp = integerSize(head[1 + topic]);
    if constexpr (HearsUsualHeads<Renderer>) {
      out_.UsualHead(start, topic, timestamp, read);
      return;
    }
    out_.Token(start, 1, {Kind::Message}, MessagePackType::Array);
    out_.Token(start + 1, topic, {Kind::TopicId}, MessagePackType::Integer);
    out_.Token(start + 1 + topic, timestamp, {Kind::Timestamp}, MessagePackType::Integer);
    out_.Token(start + 1 + topic + timestamp, 1, {Kind::DataTypeCode}, MessagePackType::Integer);
  }

  // A head whose element is not there or not accepted ends the run; its
  // error always prints, as the message it belongs to is not yet known.
  bool failedHead(const MessagePackReader& reader, ReadFailure failure) {
    out_.Error(WalkError::Raised(failure, reader.Offset()));
    return false;
  }

  static constexpr bool kMeasures = requires(Renderer & r) { r.ValueEnd(0); };
  static constexpr bool kSelects = requires(Renderer & r, const MessageHead& h) { r.Judge(h); };

  // A message that does not print; false when the loop must stop. An
  // update's scalar value is passed by its size where its token tells what
  // the read would do: the read's throw, where the frame ends inside it,
  // costs more than the rest of the message. A failure leaves `reading`
  // set for the loop's catch.
  bool readMuted(MessagePackReader& reader, const MessageHead& head) {
    if (!head.Rtt()) {
      const std::int64_t size = MutedScalar::TokenSize(reader.Unread(), head.dataType);
      if (size == MutedScalar::kFails) return false;
      if (size != MutedScalar::kAsk) {
        reader.Consume(static_cast<std::int32_t>(size));
        return true;
      }
    }
    muted_.reading = true;
    const bool goOn = muted_.typed.WriteTypedValue(reader, head);
    muted_.reading = false;
    return goOn;
  }

  // Reads the value on a second cursor, muted. True when it held an error:
  // the reader has not moved, and the message prints from its value as it
  // would unselected. Otherwise the reader moves past it, unprinted.
  bool erredAhead(MessagePackReader& reader, const MessageHead& head) {
    MessagePackReader ahead(reader.Rest());
    muted_.out.erred = false;
    try {
      if (!muted_.typed.WriteTypedValue(ahead, head)) return true;
    } catch (const Exception&) {
      return true;
    }
    if (muted_.out.erred) return true;
    reader.Consume(ahead.Offset() - reader.Offset());
    return false;
  }

  Renderer& out_;
  ValueWalk<Renderer> values_;
  TypedValue<Renderer> typed_;
  // The walk of the messages that do not print, for a renderer that selects.
  struct MutedWalk {
    MutedRenderer out;
    ValueWalk<MutedRenderer> values{out};
    TypedValue<MutedRenderer> typed{out, values};
    bool reading = false;
  };
  struct NoMutedWalk {};
  [[no_unique_address]] std::conditional_t<kSelects, MutedWalk, NoMutedWalk> muted_;
};

}  // namespace wirepeek
