#include "encode/usual_message.h"

#include <bit>
#include <cstring>

#include "base/utf8.h"
#include "encode/byte_words.h"
#include "encode/number_text.h"
#include "encode/string_blocks.h"
#include "msgpack/message_pack_writer.h"
#include "walk/data_type.h"

namespace wirepeek {

namespace {

using Writer = MessagePackWriter;

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The offset of the first byte among the 16 at `p` that a JSON string does
// not simply go on with, 16 where there is none.
[[gnu::always_inline]] inline std::size_t SpecialOffset(const char* p) {
  if constexpr (StringBlocks::kAvailable) {
    const unsigned special = StringBlocks::Special(p);
    return special == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(special));
  }
  const std::uint64_t low = ByteWords::Special(ByteWords::Load(p));
  if (low != 0) return ByteWords::FirstFlagged(low);
  return 8 + ByteWords::FirstFlagged(ByteWords::Special(ByteWords::Load(p + 8)));
}

// A cursor over the copy of a line, which ends in a NUL: no read goes past
// it, so none checks for the end.
class Cursor {
 public:
  Cursor(const char* text, const char* end) : p_(text), end_(end) {}

  bool AtEnd() const { return p_ == end_; }
  bool Take(char c) {
    if (*p_ != c) return false;
    ++p_;
    return true;
  }
  // The bytes of `word` (a literal of 4 to 16 bytes), if they come next.
  template <std::size_t N>
  bool Take(const char (&word)[N]) {
    if (!ByteWords::Same(p_, word)) return false;
    p_ += N - 1;
    return true;
  }

  // An integer as PlainScan::Integer() reads it: a sign, then 1 to 18
  // digits, the first no 0 unless alone. (What may follow, a point or an
  // exponent, the caller's next literal refuses.)
  [[gnu::always_inline]] bool Integer(std::int64_t& value) {
    const bool negative = *p_ == '-';
    const char* const digits = p_ + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    std::size_t count = 0;
    if (!Digits(digits, magnitude, count)) return false;
    constexpr std::size_t kMostDigits = 18;
    if (count > kMostDigits) return false;
    p_ = digits + count;
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    value = negative ? -signedMagnitude : signedMagnitude;
    return true;
  }

  // A number in the form PlainScan reads, of up to 17 digits: the integer
  // of its digits, the count of them after the point, and its sign.
  [[gnu::always_inline]] bool Decimal(std::uint64_t& digits, std::size_t& fraction, bool& negative) {
    negative = *p_ == '-';
    const char* p = p_ + (negative ? 1 : 0);
    std::size_t count = 0;
    if (!Digits(p, digits, count)) return false;
    p += count;
    fraction = 0;
    if (*p == '.') {
      ++p;
      const std::uint64_t whole = digits;
      // After a point, a leading 0 is a digit like any other.
      if (!Run(p, digits, fraction)) return false;
      if (count + fraction > 17) return false;
      digits += whole * PowerOfTen(fraction);
      p += fraction;
    }
    constexpr std::size_t kMostDigits = 17;
    if (count > kMostDigits) return false;
    p_ = p;
    return true;
  }

  // After an opening quote: a string without escapes or control
  // characters, whose bytes that are not ASCII are well-formed UTF-8, as
  // PlainScan::String() reads it; its closing quote taken too.
  [[gnu::always_inline]] bool String(std::string_view& text) {
    const char* p = p_;
    for (;;) {
      const std::size_t offset = SpecialOffset(p);
      p += offset;
      if (offset == 16) continue;
      if (*p == '"') break;
      if (static_cast<unsigned char>(*p) < 0x80) return false;
      const Utf8::Step step = Utf8::Next(std::string_view(p, static_cast<std::size_t>(end_ - p)));
      if (!step.wellFormed) return false;
      p += step.length;
    }
    text = std::string_view(p_, static_cast<std::size_t>(p - p_));
    p_ = p + 1;
    return true;
  }

  // A scalar code, one digit. (A digit after it, the caller's next literal
  // refuses.)
  bool ScalarCode(std::uint8_t& code) {
    const auto digit = static_cast<unsigned char>(*p_ - '0');
    if (digit > static_cast<unsigned char>(DataType::Str)) return false;
    code = digit;
    ++p_;
    return true;
  }

  // The type name of a scalar code, with its closing quote.
  bool TypeName(std::uint8_t code) {
    struct Name {
      std::uint64_t bytes;
      std::uint64_t mask;
      std::size_t length;
    };
    static constexpr auto kNames = [] {
      std::array<Name, 5> names{};
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = DataTypes::NameOf(static_cast<std::uint8_t>(i));
        const std::size_t length = name.size() + 1;
        std::uint64_t bytes = 0;
        for (std::size_t at = length; at-- > 0;)
          bytes = bytes << 8 | static_cast<unsigned char>(at == name.size() ? '"' : name[at]);
        names[i] = {bytes, length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1, length};
      }
      return names;
    }();
    const Name& name = kNames[code];
    if ((ByteWords::Load(p_) & name.mask) != name.bytes) return false;
    p_ += name.length;
    return true;
  }

 private:
  static std::uint64_t PowerOfTen(std::size_t count) {
    std::uint64_t power = 1;
    for (; count >= 8; count -= 8) power *= kPowersOfTen[8];
    return power * kPowersOfTen[count];
  }

  // Run(), the first digit no 0 unless alone.
  [[gnu::always_inline]] static bool Digits(const char* p, std::uint64_t& value, std::size_t& count) {
    return Run(p, value, count) && (count == 1 || *p != '0');
  }
  // The decimal digits at `p`, at least one: their count (exact up to 19,
  // beyond that 20 or more) and, up to 19, their value. Eight bytes a step.
  [[gnu::always_inline]] static bool Run(const char* p, std::uint64_t& value, std::size_t& count) {
    std::uint64_t word = ByteWords::Load(p);
    std::uint64_t others = ByteWords::NonDigits(word);
    if (others != 0) {
      count = ByteWords::FirstFlagged(others);
      if (count == 0) return false;
      value = ByteWords::LeadingDigitsValue(word, count);
      return true;
    }
    value = ByteWords::EightDigitsValue(word);
    count = 8;
    for (int words = 1; words < 3; ++words) {
      word = ByteWords::Load(p + count);
      others = ByteWords::NonDigits(word);
      const std::size_t more = ByteWords::FirstFlagged(others);
      // Beyond 19 digits the value may not fit: only the count matters.
      if (count + more > 19) {
        count += more;
        return true;
      }
      if (more > 0) value = value * kPowersOfTen[more] + ByteWords::LeadingDigitsValue(word, more);
      count += more;
      if (more < 8) return true;
    }
    return true;
  }

  const char* p_;
  const char* const end_;
};

// The members before the value, up to its name and colon: the message's
// head, joined at `out` (room for 20 bytes) as the writer forms it, and its
// size; the "line" in `lineNumber`; and its data type code.
[[gnu::always_inline]] inline bool ReadHead(Cursor& scan, bool grouped, std::int64_t& lineNumber, char* out,
                                            std::size_t& size, std::uint8_t& dataType) {
  if (scan.Take("{\"line\":")) {
    if (!scan.Integer(lineNumber) || !scan.Take(",\"kind\":\"")) return false;
  } else if (grouped || !scan.Take("{\"kind\":\"")) {
    return false;
  }
  // The kind, with the topic's name after it, and whether it agrees with
  // the topic: RTT messages are those of topic -1.
  const bool update = scan.Take("update\",\"topic\":");
  bool request = false;
  if (!update) {
    request = scan.Take("rtt request\"");
    if ((!request && !scan.Take("rtt response\"")) || !scan.Take(",\"topic\":")) return false;
  }
  std::int64_t topic = 0;
  std::int64_t ticks = 0;
  std::string_view ignored;
  if (!scan.Integer(topic) || update == (topic == kRttTopic)) return false;
  if (!scan.Take(",\"timestamp\":\"") || !scan.String(ignored) || !scan.Take(",\"ticks\":") ||
      !scan.Integer(ticks))
    return false;
  // An RTT request is the one at 0 ticks.
  if (!update && request != (ticks == 0)) return false;
  if (!scan.Take(",\"code\":") || !scan.ScalarCode(dataType)) return false;
  if (scan.Take(",\"type\":\"") && !scan.TypeName(dataType)) return false;
  if (!scan.Take(",\"value\":")) return false;
  out[0] = static_cast<char>(0x94);  // four elements
  size = 1;
  size += Writer::PutInteger(topic, out + size);
  size += Writer::PutUnsigned(static_cast<std::uint64_t>(ticks), out + size);
  out[size++] = static_cast<char>(dataType);
  return true;
}

// A float of the code's width.
[[gnu::always_inline]] inline bool WriteFloat(Cursor& scan, bool single, char* out, std::size_t& size) {
  std::uint64_t digits = 0;
  std::size_t fraction = 0;
  bool negative = false;
  if (!scan.Decimal(digits, fraction, negative) || !scan.Take('}')) return false;
  if (single) {
    float value = 0;
    if (!NumberText::ExactQuotient(digits, fraction, negative, value)) return false;
    size += Writer::PutFloat32(value, out + size);
  } else {
    double value = 0;
    if (!NumberText::ExactQuotient(digits, fraction, negative, value)) return false;
    size += Writer::PutFloat64(value, out + size);
  }
  return true;
}

// The value of a scalar code and the end of the object, the value's form
// joined at `out` + `size`.
[[gnu::always_inline]] inline bool WriteValue(Cursor& scan, std::uint8_t dataType, char* out,
                                              std::size_t& size) {
  switch (static_cast<DataType>(dataType)) {
    case DataType::Boolean: {
      const bool value = scan.Take("true}");
      if (!value && !scan.Take("false}")) return false;
      out[size++] = static_cast<char>(value ? 0xc3 : 0xc2);
      return true;
    }
    case DataType::Float64:
    case DataType::Float32:
      return WriteFloat(scan, dataType == static_cast<std::uint8_t>(DataType::Float32), out, size);
    case DataType::Int: {
      std::int64_t value = 0;
      if (!scan.Integer(value) || !scan.Take('}')) return false;
      size += Writer::PutInteger(value, out + size);
      return true;
    }
    default: {  // DataType::Str, the last of the scalar codes
      std::string_view text;
      if (!scan.Take('"') || !scan.String(text) || !scan.Take('}')) return false;
      size += Writer::PutStringHeader(text.size(), out + size);
      std::memcpy(out + size, text.data(), text.size());
      size += text.size();
      return true;
    }
  }
}

}  // namespace

bool UsualMessage::Write(std::string_view line, bool grouped, std::optional<std::int64_t>& group,
                         std::string& frame) {
  if (line.size() > kLongest) return false;
  std::memcpy(text_.data(), line.data(), line.size());
  text_[line.size()] = '\0';
  Cursor scan(text_.data(), text_.data() + line.size());
  std::int64_t lineNumber = 0;
  std::size_t size = 0;
  std::uint8_t dataType = 0;
  if (!ReadHead(scan, grouped, lineNumber, message_.data(), size, dataType) ||
      !WriteValue(scan, dataType, message_.data(), size) || !scan.AtEnd())
    return false;
  if (grouped) group = lineNumber;
  frame.append(message_.data(), size);
  return true;
}

}  // namespace wirepeek
