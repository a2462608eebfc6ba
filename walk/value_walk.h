#pragma once

#include <cassert>
#include <cstdint>
#include <optional>

#include "base/signal_checkpoint.h"
#include "msgpack/message_pack_reader.h"
#include "walk/container_stack.h"
#include "walk/token_role.h"
#include "walk/walk_error.h"

namespace wirepeek {

// The walk over one value of any type, reporting each token to `Renderer`
// in the order it is printed. The printed form is recursive, one level per
// container, but the nesting lives in a ContainerStack rather than on the
// machine stack. The walk reports its own parse errors and goes on after
// them; failures of the reads pass through, leaving the stack as it stood.
template <typename Renderer>
class ValueWalk {
 public:
  explicit ValueWalk(Renderer& out) : out_(out) {}

  void WriteValue(MessagePackReader& reader, std::int32_t depth) {
    assert(depth >= 0);
    depth_ = depth;
    open_.Clear();
    do {
      writeOpening(reader);
    } while (nextElement(reader));
  }

  // What a fatal failure left open, outermost first.
  const ContainerStack& Open() const { return open_; }
  // Before a frame, so that nothing of the last one is taken for open.
  void Reset() { open_.Clear(); }

 private:
  using Context = WalkError::Context;

  // Out of the way of the walk's loop, which it would only crowd.
  [[gnu::cold, gnu::noinline]] void reportUnexpected(const MessagePackReader& reader, Context context) {
    out_.Error(WalkError::Unexpected(reader.PeekType(), context, reader.Offset()));
  }

  // A whole scalar, an empty container, or the opening of a non-empty one,
  // which it pushes.
  [[gnu::always_inline]] void writeOpening(MessagePackReader& reader) {
    const std::int32_t start = TokenReports::Start<Renderer>(reader);
    switch (reader.PeekType()) {
      case MessagePackType::Integer: {
        const std::int64_t value = reader.ReadInt64();
        reportToken(reader, start, MessagePackType::Integer);
        out_.Integer(value);
        return;
      }
      case MessagePackType::Nil:
        reader.Consume(1);
        reportToken(reader, start, MessagePackType::Nil);
        out_.Nil();
        return;
      case MessagePackType::Boolean: {
        const bool value = reader.ReadBoolean();
        reportToken(reader, start, MessagePackType::Boolean);
        out_.Boolean(value);
        return;
      }
      case MessagePackType::Float: {
        // Each width goes on as it is stored; the renderer decides its form.
        if (reader.PeekCode() == 0xcb) {
          const double value = reader.ReadDouble();
          reportToken(reader, start, MessagePackType::Float);
          out_.Float64(value);
        } else {
          const float value = reader.ReadSingle();
          reportToken(reader, start, MessagePackType::Float);
          out_.Float(value);
        }
        return;
      }
      case MessagePackType::String: {
        Bytes value;
        if (!reader.TryReadStringSpan(value)) {
          reportUnexpected(reader, Context::String);
          return;
        }
        reportToken(reader, start, MessagePackType::String);
        out_.String(value);
        return;
      }
      case MessagePackType::Binary: {
        const std::optional<ReadOnlySequence> bytes = reader.ReadBytes();
        if (!bytes) {
          reportUnexpected(reader, Context::Binary);
          return;
        }
        reportToken(reader, start, MessagePackType::Binary);
        out_.Binary(bytes->Span());
        return;
      }
      case MessagePackType::Array:
      case MessagePackType::Map: {
        const bool isMap = reader.PeekType() == MessagePackType::Map;
        std::int32_t count = 0;
        if (!(isMap ? reader.TryReadMapHeader(count) : reader.TryReadArrayHeader(count))) {
          reportUnexpected(reader, isMap ? Context::Map : Context::Array);
          return;
        }
        // Its role is to the container around it, so reported before the push.
        reportToken(reader, start, isMap ? MessagePackType::Map : MessagePackType::Array);
        // Held before it is printed: memory that runs out leaves no bracket
        // printed that the stack does not know of.
        if (count > 0) open_.Push({count, 0, depth_ + static_cast<std::int32_t>(open_.Depth()), isMap});
        out_.OpenContainer(isMap, count);
        return;
      }
      default:  // Unknown and Extension tokens stay where they are.
        if constexpr (HearsTokens<Renderer>) out_.UnreadToken(start, roleHere());
        out_.Unknown(reader.PeekCode());
        return;
    }
  }

  // Moves on after a value: closes every container whose last element it
  // was, then begins the next element. False when the outermost value is done.
  [[gnu::always_inline]] bool nextElement(MessagePackReader& reader) {
    while (!open_.Empty()) {
      SignalCheckpoint::Pass();
      ContainerStack::Container& container = open_.Innermost();
      const std::int32_t level = container.level;
      if (container.next == container.count) {
        out_.CloseContainer(container.isMap, level);
        open_.Pop();
        continue;
      }
      const bool following = container.next > 0;
      ++container.next;
      if (beginElement(reader, container.isMap, following, level)) return true;
      out_.CutContainer(container.isMap);
      open_.Pop();  // a map ends, unclosed, at a key it cannot read
    }
    return false;
  }

  // What precedes an element's value: the separator from the element
  // before, when `following`, and for a map, its key. False when the key is
  // nil, after reporting it.
  [[gnu::always_inline]] bool beginElement(MessagePackReader& reader, bool isMap, bool following,
                                           std::int32_t level) {
    assert(level >= 0);
    if (!isMap) {
      out_.ArrayElement(level + 1, following);
      return true;
    }
    Bytes key;
    bool read = false;
    const std::int32_t start = TokenReports::Start<Renderer>(reader);
    try {
      read = reader.TryReadStringSpan(key);
    } catch (...) {
      // A key that fails to read still follows its separator.
      if (following) out_.ElementSeparator();
      throw;
    }
    if (!read) {
      if (following) out_.ElementSeparator();
      reportUnexpected(reader, Context::Key);
      return false;
    }
    if constexpr (HearsTokens<Renderer>) {
      out_.Token(start, reader.Offset() - start,
                 {TokenRole::Kind::Key, open_.Innermost().next - 1, static_cast<std::int32_t>(open_.Depth())},
                 MessagePackType::String);
    }
    out_.MapKey(level + 1, key, following);
    return true;
  }

  // What the token about to be read is to the container around it.
  TokenRole roleHere() {
    const auto depth = static_cast<std::int32_t>(open_.Depth());
    if (depth == 0) return {TokenRole::Kind::Value, 0, 0};
    const ContainerStack::Container& container = open_.Innermost();
    if (container.isMap) return {TokenRole::Kind::KeyedValue, container.next - 1, depth};
    return {TokenRole::Kind::Element, container.next - 1, depth};
  }
  [[gnu::always_inline]] void reportToken(const MessagePackReader& reader, std::int32_t start,
                                          MessagePackType type) {
    if constexpr (HearsTokens<Renderer>) TokenReports::Read(out_, reader, start, roleHere(), type);
  }

  Renderer& out_;
  std::int32_t depth_ = 0;  // of the value being walked
  // Kept from value to value, so that its room is made once.
  ContainerStack open_;
};

}  // namespace wirepeek
