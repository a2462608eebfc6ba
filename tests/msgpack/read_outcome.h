#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "msgpack/exceptions.h"
#include "msgpack/message_pack_reader.h"

namespace wirepeek::testing {

using ByteVector = std::vector<std::uint8_t>;

// What a read did, as text a table row can state: the value it returned,
// formatted by the caller, or the kind and exact message of its failure.
inline const std::string kEndOfData = "end of data: Attempted to read past the end of the stream.";
inline const std::string kOverflow = "overflow: Arithmetic operation resulted in an overflow.";

inline std::string InvalidCode(int code, std::string_view name) {
  return "invalid code: Unexpected msgpack code " + std::to_string(code) + " (" + std::string(name) +
         ") encountered.";
}

template <typename Read>
std::string Outcome(Read read) {
  try {
    return read();
  } catch (const MessagePackSerializationException& e) {
    return "invalid code: " + e.Message();
  } catch (const EndOfStreamException& e) {
    return "end of data: " + e.Message();
  } catch (const OverflowException& e) {
    return "overflow: " + e.Message();
  }
}

// A read that reports its failure, tested as the raising reads are: the
// failure it reports is raised.
template <typename T>
T RaiseReported(MessagePackReader& reader, bool (MessagePackReader::*read)(T&, ReadFailure&)) {
  T value{};
  ReadFailure failure;
  if (!(reader.*read)(value, failure)) Raise(failure);
  return value;
}

inline std::string Hex(const ByteVector& bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

// A reader over its own bytes, so a test can relate views and offsets to
// the buffer they point into.
struct Cursor {
  explicit Cursor(ByteVector data) : bytes(std::move(data)), reader(Bytes(bytes)) {}

  const ByteVector bytes;
  MessagePackReader reader;
};

}  // namespace wirepeek::testing
