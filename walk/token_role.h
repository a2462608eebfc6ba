#pragma once

#include <cstdint>

#include "msgpack/message_pack_reader.h"
#include "walk/message_head.h"

namespace wirepeek {

// What a token is to the protocol, as the walk knows it when it reads the
// token: for a renderer that shows every token, such as the annotated dump.
struct TokenRole {
  enum class Kind : std::uint8_t {
    Message,  // a message's array header
    TopicId,
    Timestamp,
    DataTypeCode,
    Value,       // a message's value, or the first value of its raw payload
    RawPayload,  // the bin (or str) that holds a raw payload
    Element,     // `index` is its place in the array
    Key,         // `index` is its entry's place in the map
    KeyedValue,  // the value of the key just read
  };
  Kind kind;
  std::int32_t index = 0;
  // Containers open around the token inside the value being walked.
  std::int32_t depth = 0;
};

// A renderer that hears of tokens: each token the walk moves past, each one
// it meets but leaves where it is, the bytes of a raw payload after its
// first value, and where inside a raw payload a failure arose. A token
// comes with its type, which the walk has most often just switched on, so
// that the renderer need not switch on its code again. For every
// other renderer the walk makes none of these reports, nor computes
// anything for them.
template <typename Renderer>
concept HearsTokens = requires(Renderer& out, std::int32_t offset, TokenRole role, MessagePackType type) {
  out.Token(offset, offset, role, type);
  out.UnreadToken(offset, role);
  out.PayloadNotRead(offset, offset);
  out.PayloadFailure(offset);
};

// A renderer that hears a head in its usual form as one report: where its
// array header stands, the sizes of its topic id and timestamp tokens (the
// header and the data type code are a byte each), and what it holds.
template <typename Renderer>
concept HearsUsualHeads = HearsTokens<Renderer> &&
    requires(Renderer& out, std::int32_t offset, const MessageHead& head) {
  out.UsualHead(offset, offset, offset, head);
};

namespace TokenReports {

// Where the token about to be read starts; 0 when nobody will ask.
template <typename Renderer>
[[gnu::always_inline]] inline std::int32_t Start(const MessagePackReader& reader) {
  if constexpr (HearsTokens<Renderer>) return reader.Offset();
  return 0;
}

// The token of `type` from `start` to where the reader now stands.
template <typename Renderer>
[[gnu::always_inline]] inline void Read(Renderer& out, const MessagePackReader& reader, std::int32_t start,
                                        TokenRole role, MessagePackType type) {
  if constexpr (HearsTokens<Renderer>) out.Token(start, reader.Offset() - start, role, type);
}
// The same, of the type its code names.
template <typename Renderer>
[[gnu::always_inline]] inline void Read(Renderer& out, const MessagePackReader& reader, std::int32_t start,
                                        TokenRole role) {
  if constexpr (HearsTokens<Renderer>) Read(out, reader, start, role, reader.TypeAt(start));
}

}  // namespace TokenReports

}  // namespace wirepeek
