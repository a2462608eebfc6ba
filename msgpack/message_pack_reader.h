#pragma once

#include <cstdint>
#include <optional>

#include "msgpack/decode_result.h"
#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_type.h"
#include "msgpack/read_only_sequence.h"

namespace wirepeek {

// A forward-only cursor over MessagePack bytes in one contiguous buffer.
// Every read either moves past its whole token and returns the value, or
// raises a failure; unless a read says otherwise, a failed read has not moved.
class MessagePackReader {
 public:
  // Over a whole buffer: offsets count from its first byte.
  explicit MessagePackReader(Bytes block);
  // Over a slice: offsets keep counting from the start of the slice's buffer.
  explicit MessagePackReader(const ReadOnlySequence& sequence);

  // A copy would be a second, independent cursor.
  MessagePackReader(const MessagePackReader&) = delete;
  MessagePackReader& operator=(const MessagePackReader&) = delete;

  bool AtEnd() const { return position_ == end_; }
  std::int32_t Remaining() const { return end_ - position_; }
  // Index of the next unread byte, counted from the start of the buffer.
  std::int32_t Offset() const { return position_; }
  // The code under the cursor; at the end, the end-of-data failure.
  std::uint8_t PeekCode() const;
  MessagePackType PeekType() const { return MessagePackCode::TypeByCode[PeekCode()]; }
  // Moves past `count` bytes, which the caller knows are there.
  void Consume(std::int32_t count) { position_ += count; }

  // False, unmoved, when the data ends inside the header.
  bool TryReadArrayHeader(std::int32_t& count);
  bool TryReadMapHeader(std::int32_t& count);

  std::int64_t ReadInt64();
  std::uint64_t ReadUInt64();
  std::uint8_t ReadByte();

  // Consumes its byte before checking it.
  bool ReadBoolean();
  float ReadSingle();
  double ReadDouble();
  // A view into the buffer; false, unmoved, for nil. A failure after the
  // header leaves the header consumed.
  bool TryReadStringSpan(Bytes& span);
  // No value for nil (consumed); a binary's or a string's bytes otherwise.
  std::optional<ReadOnlySequence> ReadBytes();

 private:
  Bytes Unread() const { return Bytes(buffer_ + position_, static_cast<std::size_t>(end_ - position_)); }

  template <typename T, DecodeResult (*Decode)(Bytes, T&, int&)>
  T ReadValue();
  template <DecodeResult (*Decode)(Bytes, std::uint32_t&, int&)>
  bool TryReadCountHeader(std::int32_t& count);
  bool FinishHeader(DecodeResult result, int tokenSize);
  [[noreturn]] void ThrowFor(DecodeResult result) const;

  bool TryGetStringLengthInBytes(std::uint32_t& length);
  bool TryGetBytesLength(std::uint32_t& length);

  const std::uint8_t* buffer_;
  std::int32_t position_;
  std::int32_t end_;
};

}  // namespace wirepeek
