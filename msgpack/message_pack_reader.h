#pragma once

#include <bit>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "msgpack/big_endian.h"
#include "msgpack/decode_result.h"
#include "msgpack/exceptions.h"
#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_type.h"
#include "msgpack/read_only_sequence.h"

namespace wirepeek {

// A forward-only cursor over MessagePack bytes in one contiguous buffer.
// Every read either moves past its whole token and returns the value, or
// raises a failure; unless a read says otherwise, a failed read has not moved.
//
// The reads that most tokens meet are inline: each decodes the common forms
// of its token in place when the whole token is there, and hands anything
// else, unmoved, to the general out-of-line read, which alone raises.
class MessagePackReader {
 public:
  // The longest buffer whose offsets the reader's positions hold.
  static constexpr std::size_t kLargestBuffer = INT32_MAX;

  // Over a whole buffer: offsets count from its first byte.
  // REQUIRES: block.size() <= kLargestBuffer.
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
  std::uint8_t PeekCode() const {
    if (AtEnd()) [[unlikely]]
      ThrowNotEnoughBytesException();
    return buffer_[position_];
  }
  MessagePackType PeekType() const { return MessagePackCode::TypeByCode[PeekCode()]; }
  // The type of a token already read, from its code at `offset`.
  // REQUIRES: `offset` < Offset(), within the buffer.
  MessagePackType TypeAt(std::int32_t offset) const {
    assert(offset >= 0 && offset < position_);
    return MessagePackCode::TypeByCode[buffer_[offset]];
  }
  // Moves past `count` bytes, which the caller knows are there.
  void Consume(std::int32_t count) { position_ += count; }
  // The unread bytes, for a second cursor that reads ahead of this one.
  ReadOnlySequence Rest() const { return {buffer_, position_, end_ - position_}; }
  // The unread bytes, for a look at the tokens ahead.
  Bytes Unread() const { return Bytes(buffer_ + position_, static_cast<std::size_t>(end_ - position_)); }

  // False, unmoved, when the data ends inside the header.
  bool TryReadArrayHeader(std::int32_t& count);
  bool TryReadMapHeader(std::int32_t& count);

  std::int64_t ReadInt64();
  // The reads of a message's head report a token that is not there or not
  // accepted in `failure`, unmoved, instead of raising it: a frame cut
  // inside a head is the common way for a packet to end, and a raise costs
  // more than the rest of the message. An overflow still raises.
  bool TryReadInt64(std::int64_t& value, ReadFailure& failure);
  bool TryReadUInt64(std::uint64_t& value, ReadFailure& failure);
  bool TryReadByte(std::uint8_t& value, ReadFailure& failure);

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
  bool TryReadInt64InPlace(std::int64_t& value);
  bool TryReadInt64General(std::int64_t& value, ReadFailure& failure);
  bool TryReadUInt64General(std::uint64_t& value, ReadFailure& failure);
  bool TryReadByteGeneral(std::uint8_t& value, ReadFailure& failure);
  bool ReadBooleanGeneral();
  float ReadSingleGeneral();
  double ReadDoubleGeneral();
  bool TryReadStringSpanGeneral(Bytes& span);
  bool TryReadArrayHeaderGeneral(std::int32_t& count);
  bool TryReadMapHeaderGeneral(std::int32_t& count);

  // Enough bytes after any fixed-width code to load its payload as 8 bytes.
  static constexpr std::int32_t kWidestInteger = 9;

  bool TryReadFixHeader(std::uint8_t fixCodes, std::int32_t& count);
  template <typename Float>
  bool TryReadFloatInPlace(Float& value);

  template <typename T, DecodeResult (*Decode)(Bytes, T&, int&)>
  T ReadValue();
  template <typename T, DecodeResult (*Decode)(Bytes, T&, int&)>
  bool TryReadValue(T& value, ReadFailure& failure);
  template <DecodeResult (*Decode)(Bytes, std::uint32_t&, int&)>
  bool TryReadCountHeader(std::int32_t& count);
  bool FinishHeader(DecodeResult result, int tokenSize);
  [[noreturn]] void ThrowFor(DecodeResult result) const;
  ReadFailure FailureFor(DecodeResult result) const;

  bool TryGetStringLengthInBytes(std::uint32_t& length);
  bool TryGetBytesLength(std::uint32_t& length);

  const std::uint8_t* buffer_;
  std::int32_t position_;
  std::int32_t end_;
};

// A fixint or a uint or int 8-64 whose value fits and whose payload can be
// loaded as 8 bytes; anything else is left, unmoved, to the general read.
inline bool MessagePackReader::TryReadInt64InPlace(std::int64_t& value) {
  if (AtEnd()) [[unlikely]]
    return false;
  const std::uint8_t code = buffer_[position_];
  if (MessagePackCode::IsFixInt(code)) {
    Consume(1);
    value = static_cast<std::int8_t>(code);
    return true;
  }
  if (!MessagePackCode::IsFixedWidthInteger(code) || Remaining() < kWidestInteger) return false;
  const std::int64_t payload = MessagePackCode::LoadFixedWidthInteger(buffer_ + position_);
  // A uint 64 of 2^63 or more comes out negative and does not fit.
  if (payload < 0 && code < 0xd0) return false;
  Consume(MessagePackCode::FixedWidthTokenSize(code));
  value = payload;
  return true;
}

inline std::int64_t MessagePackReader::ReadInt64() {
  std::int64_t value;
  if (TryReadInt64InPlace(value)) [[likely]]
    return value;
  ReadFailure failure;
  if (!TryReadInt64General(value, failure)) Raise(failure);
  return value;
}

inline bool MessagePackReader::TryReadInt64(std::int64_t& value, ReadFailure& failure) {
  if (TryReadInt64InPlace(value)) [[likely]]
    return true;
  return TryReadInt64General(value, failure);
}

inline bool MessagePackReader::TryReadUInt64(std::uint64_t& value, ReadFailure& failure) {
  if (!AtEnd()) [[likely]] {
    const std::uint8_t code = buffer_[position_];
    if (code <= 0x7f) {
      Consume(1);
      value = code;
      return true;
    }
    if (MessagePackCode::IsFixedWidthInteger(code) && Remaining() >= kWidestInteger) {
      const std::int64_t payload = MessagePackCode::LoadFixedWidthInteger(buffer_ + position_);
      // A negative int does not fit; the uint codes fit whatever they hold.
      if (payload >= 0 || code < 0xd0) {
        Consume(MessagePackCode::FixedWidthTokenSize(code));
        value = static_cast<std::uint64_t>(payload);
        return true;
      }
    }
  }
  return TryReadUInt64General(value, failure);
}

[[gnu::always_inline]] inline bool MessagePackReader::TryReadByte(std::uint8_t& value, ReadFailure& failure) {
  if (!AtEnd()) [[likely]] {
    const std::uint8_t code = buffer_[position_];
    if (code <= 0x7f) {
      Consume(1);
      value = code;
      return true;
    }
    if (MessagePackCode::IsFixedWidthInteger(code) && Remaining() >= kWidestInteger) {
      // A negative int, seen unsigned, is above 255 too.
      const auto payload =
          static_cast<std::uint64_t>(MessagePackCode::LoadFixedWidthInteger(buffer_ + position_));
      if (payload <= 0xff) {
        Consume(MessagePackCode::FixedWidthTokenSize(code));
        value = static_cast<std::uint8_t>(payload);
        return true;
      }
    }
  }
  return TryReadByteGeneral(value, failure);
}

inline bool MessagePackReader::ReadBoolean() {
  if (!AtEnd()) [[likely]] {
    const std::uint8_t code = buffer_[position_];
    if (code == 0xc2 || code == 0xc3) {
      Consume(1);
      return code == 0xc3;
    }
  }
  return ReadBooleanGeneral();
}

// A float 32, a float 64 or a fixint, converted to `Float` as the general
// read converts it.
template <typename Float>
bool MessagePackReader::TryReadFloatInPlace(Float& value) {
  if (AtEnd()) return false;
  const std::uint8_t code = buffer_[position_];
  if (code == 0xcb && Remaining() >= 9) {
    value = static_cast<Float>(
        std::bit_cast<double>(MessagePackPrimitives::LoadBigEndian<std::uint64_t>(buffer_ + position_ + 1)));
    Consume(9);
    return true;
  }
  if (code == 0xca && Remaining() >= 5) {
    value = static_cast<Float>(
        std::bit_cast<float>(MessagePackPrimitives::LoadBigEndian<std::uint32_t>(buffer_ + position_ + 1)));
    Consume(5);
    return true;
  }
  if (MessagePackCode::IsFixInt(code)) {
    value = static_cast<Float>(static_cast<std::int8_t>(code));
    Consume(1);
    return true;
  }
  return false;
}

inline float MessagePackReader::ReadSingle() {
  float value;
  if (TryReadFloatInPlace(value)) [[likely]]
    return value;
  return ReadSingleGeneral();
}

inline double MessagePackReader::ReadDouble() {
  double value;
  if (TryReadFloatInPlace(value)) [[likely]]
    return value;
  return ReadDoubleGeneral();
}

// A fixstr or a str 8 with all its bytes there.
[[gnu::always_inline]] inline bool MessagePackReader::TryReadStringSpan(Bytes& span) {
  if (!AtEnd()) [[likely]] {
    const std::uint8_t* token = buffer_ + position_;
    std::int32_t header = 0;
    std::int32_t length = 0;
    if ((token[0] & 0xe0) == 0xa0) {
      header = 1;
      length = token[0] & 0x1f;
    } else if (token[0] == 0xd9 && Remaining() >= 2) {
      header = 2;
      length = token[1];
    }
    if (header != 0 && Remaining() - header >= length) {
      span = Bytes(token + header, static_cast<std::size_t>(length));
      Consume(header + length);
      return true;
    }
  }
  return TryReadStringSpanGeneral(span);
}

// A header of the fix form whose high nibble is that of `fixCodes`; its low
// nibble is the count.
inline bool MessagePackReader::TryReadFixHeader(std::uint8_t fixCodes, std::int32_t& count) {
  if (AtEnd()) return false;
  const std::uint8_t code = buffer_[position_];
  if ((code & 0xf0) != fixCodes) return false;
  count = code & 0x0f;
  Consume(1);
  return true;
}

inline bool MessagePackReader::TryReadArrayHeader(std::int32_t& count) {
  if (TryReadFixHeader(0x90, count)) [[likely]]
    return true;
  return TryReadArrayHeaderGeneral(count);
}

inline bool MessagePackReader::TryReadMapHeader(std::int32_t& count) {
  if (TryReadFixHeader(0x80, count)) [[likely]]
    return true;
  return TryReadMapHeaderGeneral(count);
}

}  // namespace wirepeek
