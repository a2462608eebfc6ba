#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/signal_checkpoint.h"
#include "msgpack/message_pack_reader.h"
#include "walk/parse_error.h"
#include "walk/token_role.h"

namespace wirepeek {

// The walk over one value of any type, reporting each token to `Renderer`
// in the order it is printed. The printed form is recursive, one level per
// container, but the nesting lives in a stack of open containers rather
// than on the machine stack: a packet can nest about 98,000 levels deep,
// and each must print without a stack overflow. The walk reports its own
// parse errors and goes on after them; failures of the reads pass through.
template <typename Renderer>
class ValueWalk {
 public:
  explicit ValueWalk(Renderer& out) : out_(out) {}

  void writeValue(MessagePackReader& reader, std::int32_t depth) {
    depth_ = depth;
    // Each open container has taken a byte at least, so this is all the
    // value can need: memory runs out here, before it prints, if at all.
    const auto most = static_cast<std::size_t>(reader.Remaining());
    if (most > capacity_) {
      bottom_ = std::make_unique_for_overwrite<OpenContainer[]>(most);
      capacity_ = most;
    }
    top_ = bottom_.get();  // a failure may have left the last value's containers
    do {
      writeOpening(reader);
    } while (nextElement(reader));
  }

 private:
  // A container whose elements are being walked; `next` counts those begun,
  // and `level` is the depth of its brackets.
  struct OpenContainer {
    std::int32_t count;
    std::int32_t next;
    std::int32_t level;
    bool isMap;
  };

  // A whole scalar, an empty container, or the opening of a non-empty one,
  // which it pushes.
  [[gnu::always_inline]] void writeOpening(MessagePackReader& reader) {
    const std::int32_t start = TokenReports::Start<Renderer>(reader);
    switch (reader.PeekType()) {
      case MessagePackType::Integer: {
        const std::int64_t value = reader.ReadInt64();
        reportToken(reader, start);
        out_.Integer(value);
        return;
      }
      case MessagePackType::Nil:
        reader.Consume(1);
        reportToken(reader, start);
        out_.Nil();
        return;
      case MessagePackType::Boolean: {
        const bool value = reader.ReadBoolean();
        reportToken(reader, start);
        out_.Boolean(value);
        return;
      }
      case MessagePackType::Float: {
        const float value = reader.ReadSingle();
        reportToken(reader, start);
        out_.Float(value);
        return;
      }
      case MessagePackType::String: {
        Bytes value;
        if (!reader.TryReadStringSpan(value)) {
          ParseError::reportUnexpected(reader, out_, " while reading string");
          return;
        }
        reportToken(reader, start);
        out_.String(value);
        return;
      }
      case MessagePackType::Binary: {
        const std::optional<ReadOnlySequence> bytes = reader.ReadBytes();
        if (!bytes) {
          ParseError::reportUnexpected(reader, out_, " while reading bin array");
          return;
        }
        reportToken(reader, start);
        out_.Binary(bytes->Span());
        return;
      }
      case MessagePackType::Array:
      case MessagePackType::Map: {
        const bool isMap = reader.PeekType() == MessagePackType::Map;
        std::int32_t count = 0;
        if (!(isMap ? reader.TryReadMapHeader(count) : reader.TryReadArrayHeader(count))) {
          ParseError::reportUnexpected(reader, out_, isMap ? " while reading map" : " while reading array");
          return;
        }
        reportToken(reader, start);
        out_.OpenContainer(isMap, count);
        if (count > 0) {
          *top_ = {count, 0, depth_ + static_cast<std::int32_t>(top_ - bottom_.get()), isMap};
          ++top_;
        }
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
    while (top_ != bottom_.get()) {
      SignalCheckpoint::Pass();
      OpenContainer& container = top_[-1];
      const std::int32_t level = container.level;
      if (container.next == container.count) {
        out_.CloseContainer(container.isMap, level);
        --top_;
        continue;
      }
      const bool following = container.next > 0;
      ++container.next;
      if (beginElement(reader, container.isMap, following, level)) return true;
      out_.CutContainer(container.isMap);
      --top_;  // a map ends, unclosed, at a key it cannot read
    }
    return false;
  }

  // What precedes an element's value: the separator from the element
  // before, when `following`, and for a map, its key. False when the key is
  // nil, after reporting it.
  [[gnu::always_inline]] bool beginElement(MessagePackReader& reader, bool isMap, bool following,
                                           std::int32_t level) {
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
      ParseError::reportUnexpected(reader, out_, " while reading key");
      return false;
    }
    if constexpr (HearsTokens<Renderer>) {
      out_.Token(start, reader.Offset() - start,
                 {TokenRole::Kind::Key, top_[-1].next - 1, static_cast<std::int32_t>(top_ - bottom_.get())});
    }
    out_.MapKey(level + 1, key, following);
    return true;
  }

  // What the token about to be read is to the container around it.
  TokenRole roleHere() const {
    const auto depth = static_cast<std::int32_t>(top_ - bottom_.get());
    if (depth == 0) return {TokenRole::Kind::Value, 0, 0};
    const OpenContainer& container = top_[-1];
    if (container.isMap) return {TokenRole::Kind::KeyedValue, container.next - 1, depth};
    return {TokenRole::Kind::Element, container.next - 1, depth};
  }
  void reportToken(const MessagePackReader& reader, std::int32_t start) {
    if constexpr (HearsTokens<Renderer>) TokenReports::Read(out_, reader, start, roleHere());
  }

  Renderer& out_;
  std::int32_t depth_ = 0;  // of the value being walked
  // The open containers, innermost last: room for the most a value can
  // have, kept from value to value, and one past the innermost.
  std::unique_ptr<OpenContainer[]> bottom_;
  std::size_t capacity_ = 0;
  OpenContainer* top_ = nullptr;
};

}  // namespace wirepeek
