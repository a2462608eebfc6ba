#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "msgpack/message_pack_code.h"
#include "msgpack/message_pack_reader.h"
#include "msgpack/read_only_sequence.h"
#include "tests/msgpack/read_outcome.h"

// Every read on every first byte, with many payloads cut at every length,
// against a model of the format written here from its rules: the value or
// the failure, and where the cursor is left. The reads decode their common
// tokens inline and everything else out of line, so this is what holds the
// two to the same results.
namespace wirepeek::testing {
namespace {

// The outcome of a read, and Offset() after it less Offset() before it.
struct Expected {
  std::string outcome;
  std::int32_t advance;
};

// The bytes a read may see, and where they start in the whole buffer.
struct Input {
  const std::uint8_t* buffer;
  std::int32_t start;
  Bytes data;

  std::uint8_t Code() const { return data[0]; }
};

std::string InvalidCodeOf(std::uint8_t code) { return InvalidCode(code, MessagePackCode::NameByCode[code]); }

// The `width` bytes from `at` on, most significant first; none when the data
// ends before.
std::optional<std::uint64_t> BigEndian(Bytes data, std::size_t at, int width) {
  if (data.size() < at + static_cast<std::size_t>(width)) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = value * 256 + data[at + static_cast<std::size_t>(i)];
  return value;
}

// A run of codes that share a token form, with the size of its fixed part;
// a form of size 1 holds its value in the code, counted from `first`.
struct Form {
  int first;
  int last;
  int size;
};

constexpr Form kUnsignedForms[] = {
    {0x00, 0x7f, 1}, {0xcc, 0xcc, 2}, {0xcd, 0xcd, 3}, {0xce, 0xce, 5}, {0xcf, 0xcf, 9}};
constexpr Form kSignedForms[] = {
    {0xe0, 0xff, 1}, {0xd0, 0xd0, 2}, {0xd1, 0xd1, 3}, {0xd2, 0xd2, 5}, {0xd3, 0xd3, 9}};
constexpr Form kArrayForms[] = {{0x90, 0x9f, 1}, {0xdc, 0xdc, 3}, {0xdd, 0xdd, 5}};
constexpr Form kMapForms[] = {{0x80, 0x8f, 1}, {0xde, 0xde, 3}, {0xdf, 0xdf, 5}};
constexpr Form kStringForms[] = {{0xa0, 0xbf, 1}, {0xd9, 0xd9, 2}, {0xda, 0xda, 3}, {0xdb, 0xdb, 5}};
constexpr Form kBinaryForms[] = {{0xc4, 0xc4, 2}, {0xc5, 0xc5, 3}, {0xc6, 0xc6, 5}};

// The fixed part of a token: its size (0 when the code has none of the
// forms) and the number it holds (none when the data ends inside it).
struct Fixed {
  int size = 0;
  std::optional<std::uint64_t> number;
};

Fixed ReadFixed(std::span<const Form> forms, Bytes data) {
  const int code = data[0];
  for (const Form& form : forms) {
    if (code < form.first || code > form.last) continue;
    if (form.size == 1) return {1, static_cast<std::uint64_t>(code - form.first)};
    return {form.size, BigEndian(data, 1, form.size - 1)};
  }
  return {};
}

// An integer token: `value` for the int and negative fixint codes, `bits`
// for the uint and positive fixint codes.
struct Integer {
  int size = 0;  // 0 for a code that is no integer
  bool whole = false;
  bool isSigned = false;
  std::int64_t value = 0;
  std::uint64_t bits = 0;
};

Integer ReadInteger(Bytes data) {
  Integer integer;
  if (const Fixed u = ReadFixed(kUnsignedForms, data); u.size != 0) {
    integer.size = u.size;
    integer.whole = u.number.has_value();
    integer.bits = u.number.value_or(0);
    return integer;
  }
  const Fixed s = ReadFixed(kSignedForms, data);
  integer.size = s.size;
  integer.whole = s.number.has_value();
  integer.isSigned = true;
  if (!integer.whole) return integer;
  if (s.size == 1) {
    integer.value = static_cast<std::int64_t>(*s.number) - 32;
  } else {
    // Two's complement of the payload's width.
    const int bits = 8 * (s.size - 1);
    const std::uint64_t payload = *s.number;
    const bool negative = bits == 64 ? payload >> 63 != 0 : payload >> (bits - 1) != 0;
    if (!negative) {
      integer.value = static_cast<std::int64_t>(payload);
    } else if (bits == 64) {
      integer.value = -static_cast<std::int64_t>(~payload) - 1;
    } else {
      integer.value = static_cast<std::int64_t>(payload) - (std::int64_t{1} << bits);
    }
  }
  return integer;
}

// The end-of-data failure, or the invalid code failure, for the cases every
// integer and float read shares; nothing moves.
std::optional<Expected> IntegerFailure(const Input& in, const Integer& integer) {
  if (integer.size == 0) return Expected{InvalidCodeOf(in.Code()), 0};
  if (!integer.whole) return Expected{kEndOfData, 0};
  return std::nullopt;
}

Expected ModelInt64(const Input& in) {
  if (in.data.empty()) return {kEndOfData, 0};
  const Integer integer = ReadInteger(in.data);
  if (auto failure = IntegerFailure(in, integer)) return *failure;
  if (integer.isSigned) return {std::to_string(integer.value), integer.size};
  if (integer.bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return {kOverflow, 0};
  return {std::to_string(integer.bits), integer.size};
}

// An unsigned read's value, or none for a value below 0 or above `max`.
std::optional<std::uint64_t> Unsigned(const Integer& integer, std::uint64_t max) {
  if (integer.isSigned && integer.value < 0) return std::nullopt;
  const std::uint64_t value = integer.isSigned ? static_cast<std::uint64_t>(integer.value) : integer.bits;
  if (value > max) return std::nullopt;
  return value;
}

Expected ModelUnsigned(const Input& in, std::uint64_t max) {
  if (in.data.empty()) return {kEndOfData, 0};
  const Integer integer = ReadInteger(in.data);
  if (integer.isSigned && integer.size == 1) return {kOverflow, 0};  // negative fixint
  if (auto failure = IntegerFailure(in, integer)) return *failure;
  const std::optional<std::uint64_t> value = Unsigned(integer, max);
  if (!value) return {kOverflow, 0};
  return {std::to_string(*value), integer.size};
}

Expected ModelUInt64(const Input& in) { return ModelUnsigned(in, std::numeric_limits<std::uint64_t>::max()); }
Expected ModelByte(const Input& in) { return ModelUnsigned(in, 0xff); }

std::string BitsOf(float value) { return "float " + std::to_string(std::bit_cast<std::uint32_t>(value)); }
std::string BitsOf(double value) { return "double " + std::to_string(std::bit_cast<std::uint64_t>(value)); }

// A float token is narrowed or widened; a signed integer is rounded once to
// `Float`; an unsigned one goes through double, from v - 2^64 at and above
// 2^63.
template <typename Float>
Expected ModelFloat(const Input& in) {
  if (in.data.empty()) return {kEndOfData, 0};
  if (in.Code() == 0xca || in.Code() == 0xcb) {
    const int width = in.Code() == 0xca ? 4 : 8;
    const std::optional<std::uint64_t> bits = BigEndian(in.data, 1, width);
    if (!bits) return {kEndOfData, 0};
    const Float value = width == 4
                            ? static_cast<Float>(std::bit_cast<float>(static_cast<std::uint32_t>(*bits)))
                            : static_cast<Float>(std::bit_cast<double>(*bits));
    return {BitsOf(value), 1 + width};
  }
  const Integer integer = ReadInteger(in.data);
  if (auto failure = IntegerFailure(in, integer)) return *failure;
  if (integer.isSigned) return {BitsOf(static_cast<Float>(integer.value)), integer.size};
  const double wide = integer.bits >> 63 == 0
                          ? static_cast<double>(static_cast<std::int64_t>(integer.bits))
                          : static_cast<double>(-static_cast<std::int64_t>(~integer.bits) - 1) + 0x1p64;
  return {BitsOf(static_cast<Float>(wide)), integer.size};
}

Expected ModelBoolean(const Input& in) {
  if (in.data.empty()) return {kEndOfData, 0};
  if (in.Code() == 0xc2) return {"false", 1};
  if (in.Code() == 0xc3) return {"true", 1};
  return {InvalidCodeOf(in.Code()), 1};
}

std::string SpanText(bool found, Bytes span, const std::uint8_t* buffer) {
  std::string text = found ? "true " : "false ";
  text += std::to_string(span.size());
  if (!span.empty()) text += " at " + std::to_string(span.data() - buffer);
  return text;
}

// The span is emptied before anything can fail.
Expected ModelStringSpan(const Input& in) {
  const auto failed = [](const std::string& failure, std::int32_t advance) {
    return Expected{failure + "; " + SpanText(false, {}, nullptr), advance};
  };
  if (in.data.empty()) return failed(kEndOfData, 0);
  if (in.Code() == 0xc0) return {SpanText(false, {}, nullptr), 0};
  const Fixed header = ReadFixed(kStringForms, in.data);
  if (header.size == 0) return failed(InvalidCodeOf(in.Code()), 0);
  if (!header.number) return failed(kEndOfData, 0);
  if (*header.number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return failed(kOverflow, header.size);
  const auto length = static_cast<std::size_t>(*header.number);
  const Bytes rest = in.data.subspan(static_cast<std::size_t>(header.size));
  if (rest.size() < length) return failed(kEndOfData, header.size);
  return {SpanText(true, rest.first(length), in.buffer), header.size + static_cast<std::int32_t>(length)};
}

// The count is set before a code mismatch raises, and left as it was when
// the count does not fit.
constexpr std::int32_t kStaleCount = -7;

Expected ModelCountHeader(std::span<const Form> forms, const Input& in) {
  if (in.data.empty()) return {"false 0", 0};
  const Fixed header = ReadFixed(forms, in.data);
  if (header.size == 0) return {InvalidCodeOf(in.Code()) + "; count 0", 0};
  if (!header.number) return {"false 0", 0};
  if (*header.number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return {kOverflow + "; count " + std::to_string(kStaleCount), 0};
  return {"true " + std::to_string(*header.number), header.size};
}

Expected ModelArrayHeader(const Input& in) { return ModelCountHeader(kArrayForms, in); }
Expected ModelMapHeader(const Input& in) { return ModelCountHeader(kMapForms, in); }

// A binary header, else a string header.
Expected ModelBytes(const Input& in) {
  if (in.data.empty()) return {kEndOfData, 0};
  if (in.Code() == 0xc0) return {"none", 1};
  Fixed header = ReadFixed(kBinaryForms, in.data);
  if (header.size == 0) header = ReadFixed(kStringForms, in.data);
  if (header.size == 0) return {InvalidCodeOf(in.Code()), 0};
  if (!header.number) return {kEndOfData, 0};
  if (in.data.size() - static_cast<std::size_t>(header.size) < *header.number)
    return {kEndOfData, header.size};
  const auto length = static_cast<std::int32_t>(*header.number);
  return {"run at " + std::to_string(in.start + header.size) + " length " + std::to_string(length),
          header.size + length};
}

Expected ModelPeekType(const Input& in) {
  if (in.data.empty()) return {kEndOfData, 0};
  return {std::string(NameOf(MessagePackCode::TypeByCode[in.Code()])), 0};
}

std::string CountHeaderOutcome(MessagePackReader& reader, bool (MessagePackReader::*read)(std::int32_t&)) {
  std::int32_t count = kStaleCount;
  std::string outcome = Outcome([&] {
    const bool found = (reader.*read)(count);
    return std::string(found ? "true " : "false ") + std::to_string(count);
  });
  if (outcome.find(':') != std::string::npos) outcome += "; count " + std::to_string(count);
  return outcome;
}

struct ReadCase {
  const char* name;
  std::string (*read)(MessagePackReader& reader, const Input& in);
  Expected (*model)(const Input& in);
};

const ReadCase kReads[] = {
    {"ReadInt64", [](MessagePackReader& r, const Input&) { return std::to_string(r.ReadInt64()); },
     ModelInt64},
    {"TryReadInt64",
     [](MessagePackReader& r, const Input&) {
       return std::to_string(RaiseReported(r, &MessagePackReader::TryReadInt64));
     },
     ModelInt64},
    {"TryReadUInt64",
     [](MessagePackReader& r, const Input&) {
       return std::to_string(RaiseReported(r, &MessagePackReader::TryReadUInt64));
     },
     ModelUInt64},
    {"TryReadByte",
     [](MessagePackReader& r, const Input&) {
       return std::to_string(RaiseReported(r, &MessagePackReader::TryReadByte));
     },
     ModelByte},
    {"ReadSingle", [](MessagePackReader& r, const Input&) { return BitsOf(r.ReadSingle()); },
     ModelFloat<float>},
    {"ReadDouble", [](MessagePackReader& r, const Input&) { return BitsOf(r.ReadDouble()); },
     ModelFloat<double>},
    {"ReadBoolean",
     [](MessagePackReader& r, const Input&) { return std::string(r.ReadBoolean() ? "true" : "false"); },
     ModelBoolean},
    {"TryReadStringSpan",
     [](MessagePackReader& r, const Input& in) {
       static const std::uint8_t kStale[] = {0x55};
       Bytes span(kStale);
       bool found = false;
       std::string outcome = Outcome([&] {
         found = r.TryReadStringSpan(span);
         return std::string();
       });
       if (!outcome.empty()) outcome += "; ";
       return outcome + SpanText(found, span, in.buffer);
     },
     ModelStringSpan},
    {"TryReadArrayHeader",
     [](MessagePackReader& r, const Input&) {
       return CountHeaderOutcome(r, &MessagePackReader::TryReadArrayHeader);
     },
     ModelArrayHeader},
    {"TryReadMapHeader",
     [](MessagePackReader& r, const Input&) {
       return CountHeaderOutcome(r, &MessagePackReader::TryReadMapHeader);
     },
     ModelMapHeader},
    {"ReadBytes",
     [](MessagePackReader& r, const Input& in) {
       const std::optional<ReadOnlySequence> run = r.ReadBytes();
       if (!run) return std::string("none");
       EXPECT_EQ(run->buffer, in.buffer);
       return "run at " + std::to_string(run->start) + " length " + std::to_string(run->length);
     },
     ModelBytes},
    {"PeekType", [](MessagePackReader& r, const Input&) { return std::string(NameOf(r.PeekType())); },
     ModelPeekType},
};

// What follows the code: runs that put each width's payload at 0, 255, 256,
// the top of its range and past it, string lengths that fit and that do
// not, and a few seeded random runs.
std::vector<ByteVector> Payloads() {
  constexpr std::size_t kLength = 34;  // past the longest fixstr
  std::vector<ByteVector> payloads;
  const auto filled = [&](std::uint8_t head, std::size_t headLength, std::uint8_t tail) {
    ByteVector bytes(kLength, tail);
    std::fill_n(bytes.begin(), headLength, head);
    return bytes;
  };
  payloads.push_back(filled(0x00, 0, 0x00));
  payloads.push_back(filled(0x00, 0, 0xff));
  for (const std::size_t zeros : {std::size_t{1}, std::size_t{3}, std::size_t{7}})
    payloads.push_back(filled(0x00, zeros, 0xff));
  for (const std::size_t zeros : {std::size_t{0}, std::size_t{2}, std::size_t{6}}) {
    ByteVector bytes = filled(0x00, kLength, 0x00);
    bytes[zeros] = 0x01;
    payloads.push_back(bytes);
  }
  ByteVector top = filled(0x7f, 1, 0xff);
  payloads.push_back(top);
  top[0] = 0x80;
  std::fill(top.begin() + 1, top.end(), 0x00);
  payloads.push_back(top);
  for (const std::uint8_t length : ByteVector{0x01, 0x05, 0x20, 0x21}) {
    ByteVector text = filled('a', kLength, 'a');
    text[0] = length;
    payloads.push_back(text);
  }
  std::mt19937 random(20240917);
  for (int i = 0; i < 4; ++i) {
    ByteVector bytes(kLength);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    payloads.push_back(bytes);
  }
  return payloads;
}

TEST(ReadModel, EveryReadOfEveryCodeAndLengthMatchesTheFormat) {
  // The reader covers a slice of a larger buffer: three bytes before it,
  // and after it bytes that would complete any token that read past its
  // end.
  constexpr std::int32_t kStart = 3;
  const ByteVector prefix = {0xc3, 0xc3, 0xc3};
  const ByteVector trailer(40, 0x00);
  for (const ByteVector& payload : Payloads()) {
    for (int code = 0; code < 256; ++code) {
      ByteVector token = {static_cast<std::uint8_t>(code)};
      token.insert(token.end(), payload.begin(), payload.end());
      for (std::size_t size = 0; size <= token.size(); ++size) {
        ByteVector buffer = prefix;
        buffer.insert(buffer.end(), token.begin(), token.begin() + static_cast<std::ptrdiff_t>(size));
        buffer.insert(buffer.end(), trailer.begin(), trailer.end());
        const Input in{buffer.data(), kStart, Bytes(buffer).subspan(kStart, size)};
        SCOPED_TRACE(Hex(ByteVector(in.data.begin(), in.data.end())));
        for (const ReadCase& read : kReads) {
          SCOPED_TRACE(read.name);
          MessagePackReader reader(ReadOnlySequence{buffer.data(), kStart, static_cast<std::int32_t>(size)});
          const Expected expected = read.model(in);
          EXPECT_EQ(Outcome([&] { return read.read(reader, in); }), expected.outcome);
          EXPECT_EQ(reader.Offset(), kStart + expected.advance);
        }
      }
    }
  }
}

}  // namespace
}  // namespace wirepeek::testing
