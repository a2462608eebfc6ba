/*
 * Builds the benchmark packets as MessagePack bytes and encodes them as Base64. The Put functions
 * append to a frame and never go back to patch it, so a count or length must be known before its
 * header is written. ScalarUpdates and RttResponses draw whole messages through FillWithMessages
 * until the frame is full; the other generators write a single message, some of them sized by
 * arithmetic against kMaxFrame. Each generator that needs random values starts its own Random from
 * the same seed, so changing one workload leaves the others as they were.
 */
#include "bench/workloads.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "testing/encode_base64.h"

namespace wirepeek::bench {

namespace {

// Linux refuses an argument of 131,072 bytes or more, terminator included.
// The largest Base64 text below that is 131,068 characters: 98,301 bytes.
constexpr std::size_t kMaxArgument = 131071;
// The division has to come first: 131071 / 4 is 32767 whole groups, or 98301 bytes. Multiplying
// first would give 98303 bytes, whose text of 131072 characters is too long.
constexpr std::size_t kMaxFrame = kMaxArgument / 4 * 3;

using Frame = std::vector<std::uint8_t>;
using testing::EncodeBase64;

// A fixed pseudo-random sequence (xorshift64), so that runs compare.
class Random {
 public:
  // Each draw moves the state, so an added or reordered draw changes all the values after it in
  // that generator.
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // `bound` must not be zero.
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_ = 0x9e3779b97f4a7c15;
};

// Highest byte first, as MessagePack stores numbers: 0x1234 in 2 bytes is 0x12, 0x34. `bytes` may
// be up to 8.
void PutBigEndian(Frame& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Picks the shortest form that holds the value: 127 is the single byte 0x7f, 128 is 0xcc 0x80, and
// 256 is 0xcd 0x01 0x00.
void PutUnsigned(Frame& out, std::uint64_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<std::uint8_t>(value));
  } else if (value <= 0xff) {
    out.push_back(0xcc);
    PutBigEndian(out, value, 1);
  } else if (value <= 0xffff) {
    out.push_back(0xcd);
    PutBigEndian(out, value, 2);
  } else if (value <= 0xffffffff) {
    out.push_back(0xce);
    PutBigEndian(out, value, 4);
  } else {
    out.push_back(0xcf);
    PutBigEndian(out, value, 8);
  }
}

void PutSigned(Frame& out, std::int64_t value) {
  if (value >= 0) return PutUnsigned(out, static_cast<std::uint64_t>(value));
  if (value >= -32) {
    // For -32 to -1 the low byte is the whole encoding: -1 is 0xff and -32 is 0xe0.
    out.push_back(static_cast<std::uint8_t>(value));
  } else {
    // Lower values go straight to the 64-bit form, so even -50 takes nine bytes.
    out.push_back(0xd3);
    PutBigEndian(out, static_cast<std::uint64_t>(value), 8);
  }
}

void PutDouble(Frame& out, double value) {
  std::uint64_t bits;
  // Copies the bit pattern; a cast would convert the number, and reading it through another
  // pointer type is undefined.
  std::memcpy(&bits, &value, sizeof bits);
  out.push_back(0xcb);
  PutBigEndian(out, bits, 8);
}

void PutSingle(Frame& out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  out.push_back(0xca);
  PutBigEndian(out, bits, 4);
}

void PutString(Frame& out, const std::string& text) {
  if (text.size() < 32) {
    // The low five bits hold the length, so 5 characters start with 0xa5.
    out.push_back(static_cast<std::uint8_t>(0xa0 | text.size()));
  } else if (text.size() <= 0xff) {
    out.push_back(0xd9);
    PutBigEndian(out, text.size(), 1);
  } else if (text.size() <= 0xffff) {
    out.push_back(0xda);
    PutBigEndian(out, text.size(), 2);
  } else {
    out.push_back(0xdb);
    PutBigEndian(out, text.size(), 4);
  }
  out.insert(out.end(), text.begin(), text.end());
}

// `fix` carries counts up to 15 in its low four bits; the 16-bit form is skipped, so 16 elements
// already take a five-byte header. For a map, `count` is the number of key and value pairs.
void PutContainerHeader(Frame& out, std::uint8_t fix, std::uint8_t code32, std::size_t count) {
  if (count < 16) {
    out.push_back(static_cast<std::uint8_t>(fix | count));
  } else {
    out.push_back(code32);
    PutBigEndian(out, count, 4);
  }
}

void PutArrayHeader(Frame& out, std::size_t count) { PutContainerHeader(out, 0x90, 0xdd, count); }
void PutMapHeader(Frame& out, std::size_t count) { PutContainerHeader(out, 0x80, 0xdf, count); }

// The length takes four bytes even for a short payload, so the header is five bytes whatever the
// size; NestedRaw reserves its room on that basis.
void PutBin32(Frame& out, const Frame& payload) {
  out.push_back(0xc6);
  PutBigEndian(out, payload.size(), 4);
  out.insert(out.end(), payload.begin(), payload.end());
}

// The fixed part of every message: array of 4, topic id, timestamp, data type.
void PutMessageHead(Frame& out, std::int64_t topic, std::uint64_t timestamp, std::uint8_t dataType) {
  PutArrayHeader(out, 4);
  PutSigned(out, topic);
  PutUnsigned(out, timestamp);
  PutUnsigned(out, dataType);
}

// Appends messages made by `make` while the frame still fits one argument.
template <typename Make>
Frame FillWithMessages(Make make, std::size_t& messages) {
  Frame frame;
  Random random;
  messages = 0;
  for (;;) {
    // Built apart, so that a message that does not fit is dropped whole and the frame never ends
    // inside one. The first misfit ends the filling, even if a shorter message could still fit.
    // `make` must append something, or the loop would not end.
    Frame message;
    make(message, random);
    if (frame.size() + message.size() > kMaxFrame) return frame;
    frame.insert(frame.end(), message.begin(), message.end());
    ++messages;
  }
}

// About a day of 100-nanosecond ticks, with a fraction most of the time.
std::uint64_t Timestamp(Random& random) { return 100'000'000'000 + random.Below(864'000'000'000); }

std::string Word(Random& random, std::size_t length) {
  std::string word;
  for (std::size_t i = 0; i < length; ++i) word += static_cast<char>('a' + random.Below(26));
  return word;
}

Frame ScalarUpdates(std::size_t& messages) {
  return FillWithMessages(
      [](Frame& out, Random& random) {
        const std::int64_t topic = static_cast<std::int64_t>(random.Below(500));
        // The last argument of each head must match the encoding that follows: 0 goes with a
        // boolean, 1 with a double, 2 with an integer, 3 with a single and 4 with a string.
        switch (random.Below(5)) {
          case 0:
            PutMessageHead(out, topic, Timestamp(random), 2);
            // The random shift spreads the values over all encoded widths, and the subtraction
            // makes small ones negative.
            PutSigned(out, static_cast<std::int64_t>(random.Next() >> random.Below(64)) - 1000);
            break;
          case 1:
            PutMessageHead(out, topic, Timestamp(random), 1);
            PutDouble(out, static_cast<double>(random.Below(2'000'000)) / 1024.0 - 100.0);
            break;
          case 2:
            PutMessageHead(out, topic, Timestamp(random), 3);
            PutSingle(out, static_cast<float>(random.Below(100'000)) / 7.0F);
            break;
          case 3:
            PutMessageHead(out, topic, Timestamp(random), 0);
            out.push_back(random.Below(2) == 0 ? 0xc2 : 0xc3);
            break;
          default:
            PutMessageHead(out, topic, Timestamp(random), 4);
            PutString(out, Word(random, 3 + random.Below(12)));
            break;
        }
      },
      messages);
}

Frame RttResponses(std::size_t& messages) {
  return FillWithMessages(
      [](Frame& out, Random& random) {
        PutMessageHead(out, -1, Timestamp(random), 2);
        // Microseconds within 2020 to 2030.
        PutSigned(out, 1'577'836'800'000'000 + static_cast<std::int64_t>(random.Below(315'360'000'000'000)));
      },
      messages);
}

// A value for the nested structure: containers down to `depth`, scalars below.
void PutNested(Frame& out, Random& random, int depth) {
  // Mostly containers until the last level, so that the structure nests.
  const std::uint64_t kind = depth > 0 && random.Below(4) != 0 ? random.Below(2) : 2 + random.Below(6);
  // Kinds 0 and 1 are containers, drawn three times in four while `depth` is above 0. Otherwise
  // the kind is 2 to 7, where 6 and 7 both fall to the default, so strings come twice as often as
  // any other scalar. At depth 0 no container is possible, which ends the recursion.
  switch (kind) {
    case 0: {
      const std::size_t count = 1 + random.Below(6);
      PutMapHeader(out, count);
      for (std::size_t i = 0; i < count; ++i) {
        PutString(out, Word(random, 2 + random.Below(8)));
        PutNested(out, random, depth - 1);
      }
      break;
    }
    case 1: {
      const std::size_t count = 1 + random.Below(6);
      PutArrayHeader(out, count);
      for (std::size_t i = 0; i < count; ++i) PutNested(out, random, depth - 1);
      break;
    }
    case 2:
      PutSigned(out, static_cast<std::int64_t>(random.Below(100'000)) - 50);
      break;
    case 3:
      PutSingle(out, static_cast<float>(random.Below(100'000)) / 3.0F);
      break;
    case 4:
      out.push_back(random.Below(2) == 0 ? 0xc2 : 0xc3);
      break;
    case 5:
      out.push_back(0xc0);
      break;
    default:
      PutString(out, Word(random, 1 + random.Below(16)));
      break;
  }
}

// One raw payload: a map of records, each a nested structure.
Frame NestedRaw() {
  // An upper bound: the timestamp is given 9 bytes, though 600,000,000 is written in 5.
  constexpr std::size_t kHeadAndBin = 1 + 1 + 9 + 1 + 5;  // head, with bin 32
  Random random;
  Frame records;
  std::size_t count = 0;
  for (;;) {
    Frame record;
    PutString(record, "record" + std::to_string(count));
    PutNested(record, random, 5);
    // The further 5 bytes are the largest map header, since the final count is not known yet.
    if (kHeadAndBin + 5 + records.size() + record.size() > kMaxFrame) break;
    records.insert(records.end(), record.begin(), record.end());
    ++count;
  }
  Frame payload;
  // Written after the loop because the header needs the number of records that fitted.
  PutMapHeader(payload, count);
  payload.insert(payload.end(), records.begin(), records.end());
  Frame frame;
  PutMessageHead(frame, 7, 600'000'000, 5);
  PutBin32(frame, payload);
  return frame;
}

Frame LongString() {
  Frame frame;
  PutMessageHead(frame, 9, 600'000'000, 4);
  // The head takes 8 bytes, which leaves 98301 - 8 - 5 = 98288 characters. That is above 0xffff,
  // so PutString does choose the five-byte header and the frame is filled exactly.
  const std::size_t length = kMaxFrame - frame.size() - 5;  // str 32 header
  std::string text;
  // Cycles through printable ASCII from space to tilde, including the quote and backslash that
  // JSON has to escape.
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + i % 95);
  PutString(frame, text);
  return frame;
}

Frame Float64Array() {
  Frame frame;
  PutMessageHead(frame, 11, 600'000'000, 17);
  // Each double takes 9 bytes with its code: 98288 / 9 gives 10920 elements.
  const std::size_t count = (kMaxFrame - frame.size() - 5) / 9;
  PutArrayHeader(frame, count);
  Random random;
  for (std::size_t i = 0; i < count; ++i) {
    PutDouble(frame, static_cast<double>(random.Below(10'000'000)) / 1000.0 - 5000.0);
  }
  return frame;
}

Frame DeepArrays() {
  Frame payload(1000, 0x91);  // fixarray of one element, 1,000 deep
  // The innermost array needs its one element, or the payload would be incomplete.
  payload.push_back(0x01);
  Frame frame;
  PutMessageHead(frame, 13, 600'000'000, 5);
  PutBin32(frame, payload);
  return frame;
}

}  // namespace

std::vector<Workload> MakeWorkloads() {
  // Set through the reference by the call below, so the frames are made before the list reads the
  // counts.
  std::size_t scalarMessages = 0;
  const Frame scalars = ScalarUpdates(scalarMessages);
  std::size_t rttMessages = 0;
  const Frame rtt = RttResponses(rttMessages);
  return {
      {"W1", "lAUAAMM=", 1},
      {"W2", EncodeBase64(scalars), scalarMessages},
      {"W3", EncodeBase64(rtt), rttMessages},
      {"W4", EncodeBase64(NestedRaw()), 1},
      {"W5", EncodeBase64(LongString()), 1},
      {"W6", EncodeBase64(Float64Array()), 1},
      {"W7", EncodeBase64(DeepArrays()), 1},
  };
}

}  // namespace wirepeek::bench
