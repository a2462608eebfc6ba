/*
 * Implements the general reads that the inline fast paths fall back on. Each one hands the unread
 * bytes to a stateless decoder and moves the cursor only after the decoder reports Decoded; other
 * results become a ReadFailure, a false return or an exception. Scalars go through TryReadValue,
 * and headers through FinishHeader, which separates data that ends early from a wrong code. String
 * and binary reads then check the body against the remaining bytes and return views into the
 * buffer without copying.
 */
#include "msgpack/message_pack_reader.h"

#include <cassert>

#include "msgpack/exceptions.h"
#include "msgpack/message_pack_primitives.h"

namespace wirepeek {

namespace primitives = MessagePackPrimitives;

MessagePackReader::MessagePackReader(Bytes block)
    : buffer_(block.data()), position_(0), end_(static_cast<std::int32_t>(block.size())) {
  assert(block.size() <= kLargestBuffer);
}

// Starting at the slice's own offset instead of moving the pointer keeps Offset() comparable with
// that of other readers over the same buffer.
MessagePackReader::MessagePackReader(const ReadOnlySequence& sequence)
    : buffer_(sequence.buffer), position_(sequence.start), end_(sequence.start + sequence.length) {}

// Every token a read needs lies in the one buffer, so a decoder that wants
// more bytes than remain means the data ends inside the token.
ReadFailure MessagePackReader::FailureFor(DecodeResult result) const {
  switch (result) {
    case DecodeResult::CodeMismatch:
      // Must run before anything is consumed, while the cursor is still on the rejected code. A
      // mismatch implies that a byte was read, so the index is valid.
      return {FailureKind::InvalidCode, buffer_[position_]};
    case DecodeResult::BufferEmpty:
    case DecodeResult::BufferTooShort:
      return {FailureKind::EndOfStream};
    case DecodeResult::Decoded:
      break;
  }
  return {FailureKind::Unreachable};
}

void MessagePackReader::ThrowFor(DecodeResult result) const { Raise(FailureFor(result)); }

// An Overflow raised inside `Decode` leaves before Consume, so the cursor stays on the token in
// that case too.
template <typename T, DecodeResult (*Decode)(Bytes, T&, int&)>
bool MessagePackReader::TryReadValue(T& value, ReadFailure& failure) {
  int tokenSize;
  const DecodeResult result = Decode(Unread(), value, tokenSize);
  if (result != DecodeResult::Decoded) [[unlikely]] {
    failure = FailureFor(result);
    return false;
  }
  Consume(tokenSize);
  return true;
}

template <typename T, DecodeResult (*Decode)(Bytes, T&, int&)>
T MessagePackReader::ReadValue() {
  T value;
  ReadFailure failure;
  if (!TryReadValue<T, Decode>(value, failure)) [[unlikely]]
    Raise(failure);
  return value;
}

// False means the data ended inside the header and nothing was consumed; a wrong code raises
// instead. Callers that cannot accept a short header turn false into an end-of-stream exception.
bool MessagePackReader::FinishHeader(DecodeResult result, int tokenSize) {
  if (result == DecodeResult::Decoded) {
    Consume(tokenSize);
    return true;
  }
  if (result == DecodeResult::BufferEmpty || result == DecodeResult::BufferTooShort) return false;
  ThrowFor(result);
}

template <DecodeResult (*Decode)(Bytes, std::uint32_t&, int&)>
bool MessagePackReader::TryReadCountHeader(std::int32_t& count) {
  std::uint32_t wide;
  int tokenSize;
  const DecodeResult result = Decode(Unread(), wide, tokenSize);
  // Runs before FinishHeader so that a count that is too large raises with the header still
  // unread: 0xdd 0x80 0x00 0x00 0x00 announces 2^31 elements. Failed decodes leave `wide` at 0 and
  // pass through.
  if (wide > static_cast<std::uint32_t>(INT32_MAX)) ThrowOverflow();
  count = static_cast<std::int32_t>(wide);
  return FinishHeader(result, tokenSize);
}

bool MessagePackReader::TryReadArrayHeaderGeneral(std::int32_t& count) {
  return TryReadCountHeader<primitives::TryReadArrayHeader>(count);
}

bool MessagePackReader::TryReadMapHeaderGeneral(std::int32_t& count) {
  return TryReadCountHeader<primitives::TryReadMapHeader>(count);
}

// Getting here does not mean failure: the inline read also declines a short token near the end of
// the buffer. The last two bytes 0xcc 0x05 still decode to 5.
bool MessagePackReader::TryReadInt64General(std::int64_t& value, ReadFailure& failure) {
  return TryReadValue<std::int64_t, primitives::TryReadInt64>(value, failure);
}

bool MessagePackReader::TryReadUInt64General(std::uint64_t& value, ReadFailure& failure) {
  return TryReadValue<std::uint64_t, primitives::TryReadUInt64>(value, failure);
}

bool MessagePackReader::TryReadByteGeneral(std::uint8_t& value, ReadFailure& failure) {
  return TryReadValue<std::uint8_t, primitives::TryReadByte>(value, failure);
}

float MessagePackReader::ReadSingleGeneral() { return ReadValue<float, primitives::TryReadSingle>(); }

double MessagePackReader::ReadDoubleGeneral() { return ReadValue<double, primitives::TryReadDouble>(); }

bool MessagePackReader::ReadBooleanGeneral() {
  // At the end of the data this raises before the Consume below, so an empty read has not moved.
  const std::uint8_t code = PeekCode();
  Consume(1);
  if (code == 0xc2) return false;
  if (code == 0xc3) return true;
  ThrowInvalidCode(code);
}

bool MessagePackReader::TryGetStringLengthInBytes(std::uint32_t& length) {
  int tokenSize;
  const DecodeResult result = primitives::TryReadStringHeader(Unread(), length, tokenSize);
  return FinishHeader(result, tokenSize);
}

// Where a binary is expected, a string header is accepted too.
bool MessagePackReader::TryGetBytesLength(std::uint32_t& length) {
  int tokenSize;
  DecodeResult result = primitives::TryReadBinHeader(Unread(), length, tokenSize);
  // Only a mismatch is retried. Retrying a cut-off binary header as a string would turn the end of
  // the data into an invalid code.
  if (result == DecodeResult::CodeMismatch) {
    result = primitives::TryReadStringHeader(Unread(), length, tokenSize);
  }
  return FinishHeader(result, tokenSize);
}

bool MessagePackReader::TryReadStringSpanGeneral(Bytes& span) {
  // Cleared first, so nil and failed reads leave an empty view, not the caller's previous one.
  span = {};
  if (PeekCode() == MessagePackCode::Nil) return false;
  std::uint32_t length;
  if (!TryGetStringLengthInBytes(length)) ThrowNotEnoughBytesException();
  // Tested before the remaining bytes, so a length of 2^31 reports Overflow and not end of stream;
  // it also keeps the signed cast below in range.
  if (length > static_cast<std::uint32_t>(INT32_MAX)) ThrowOverflow();
  if (static_cast<std::uint32_t>(Remaining()) < length) ThrowNotEnoughBytesException();
  span = Unread().first(length);
  Consume(static_cast<std::int32_t>(length));
  return true;
}

std::optional<ReadOnlySequence> MessagePackReader::ReadBytes() {
  if (PeekCode() == MessagePackCode::Nil) {
    Consume(1);
    return std::nullopt;
  }
  std::uint32_t length;
  if (!TryGetBytesLength(length)) ThrowNotEnoughBytesException();
  // Compared unsigned, so a length of 2^31 or more exceeds what can remain and ends here as end of
  // stream. Passing the test also proves that the casts to int32_t fit.
  if (static_cast<std::uint32_t>(Remaining()) < length) ThrowNotEnoughBytesException();
  // Taken after the header was consumed and before the body is, so `position_` is the first body
  // byte. The slice points into the same buffer, which must outlive it.
  const ReadOnlySequence slice{buffer_, position_, static_cast<std::int32_t>(length)};
  Consume(slice.length);
  return slice;
}

}  // namespace wirepeek
