/*
 * Reads pcap and pcapng bytes as a state machine that gives one step per call: a packet, a unit to
 * skip, a request for more bytes, or the end. Next goes by the format that Start finds in the
 * first four bytes, and the readers of each format wait for a whole unit before they use its body.
 * Byte order, link type, snap length and interfaces carry over from headers to later packets, so
 * windows must come in file order. Nothing is copied: a record's data is a view of the caller's
 * window, gone once the caller moves those bytes.
 */
#include "input/capture/capture_file.h"

#include <algorithm>

namespace wirepeek {

namespace {

constexpr std::uint32_t kPcapMicroseconds = 0xa1b2c3d4;
constexpr std::uint32_t kPcapNanoseconds = 0xa1b23c4d;
// Reads the same in both byte orders, so a section header is known before its byte order is.
constexpr std::uint32_t kPcapngSection = 0x0a0d0d0a;
constexpr std::uint32_t kPcapngByteOrder = 0x1a2b3c4d;
constexpr std::size_t kPcapFileHeader = 24;
constexpr std::size_t kPcapRecordHeader = 16;
// libpcap's largest snap length for the usual link types, and its largest
// pcapng block: a record claiming more is garbage, not a packet.
constexpr std::uint32_t kMaxSnapLength = 262144;
constexpr std::uint32_t kMaxBlock = 16U * 1024 * 1024;

std::uint32_t Swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00U) | ((v << 8) & 0xff0000U) | (v << 24);
}

std::uint32_t Little32(Bytes bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

// A fraction can be close to 10^19, and times 10^9 it would overflow 64 bits.
__extension__ using Wide = unsigned __int128;

// Seconds and nanoseconds of a count of `unitsPerSecond` units, the fraction
// rounded down as libpcap rounds it.
void SplitTime(std::uint64_t units, std::uint64_t unitsPerSecond, std::int64_t offsetSeconds,
               CaptureRecord& record) {
  // At 1,000,000 units per second, 1,500,000 units give 1 second and 500,000 * 10^9 / 1,000,000 =
  // 500,000,000 nanoseconds.
  record.seconds = static_cast<std::int64_t>(units / unitsPerSecond) + offsetSeconds;
  const std::uint64_t fraction = units % unitsPerSecond;
  record.nanoseconds = static_cast<std::uint32_t>(Wide{fraction} * 1'000'000'000U / unitsPerSecond);
}

}  // namespace

CaptureFile::Result CaptureFile::Make(Step step, std::size_t consumed, std::size_t needed) {
  Result result;
  result.step = step;
  result.consumed = consumed;
  result.needed = needed;
  return result;
}

// Right only once swapped_ is set from a magic number or byte order mark; the caller has checked
// that four bytes lie at `at`.
std::uint32_t CaptureFile::U32(Bytes bytes, std::size_t at) const {
  const std::uint32_t little = Little32(bytes, at);
  return swapped_ ? Swap32(little) : little;
}

std::uint16_t CaptureFile::U16(Bytes bytes, std::size_t at) const {
  const auto little = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  return swapped_ ? static_cast<std::uint16_t>(little >> 8 | little << 8) : little;
}

// Failed steps pass through here too: they consume 0 bytes, so offset_ stays at the start of the
// bad unit.
CaptureFile::Result CaptureFile::Moved(Result result) {
  offset_ += result.consumed;
  return result;
}

CaptureFile::Result CaptureFile::Next(Bytes window, bool atEnd) {
  switch (format_) {
    case Format::Unknown:
      return Start(window, atEnd);
    case Format::Pcap:
      return PcapRecord(window, atEnd);
    case Format::Pcapng:
      return PcapngBlock(window, atEnd);
  }
  return Make(Step::Garbled);
}

CaptureFile::Result CaptureFile::Start(Bytes window, bool atEnd) {
  if (window.size() < 4) return atEnd ? Make(Step::NotCapture) : Make(Step::NeedMore, 0, 4);
  const std::uint32_t magic = Little32(window, 0);
  if (magic == kPcapngSection) {
    // Set even if the block is not whole yet: the next call goes straight to PcapngBlock, where
    // offset_ still being 0 keeps NotCapture possible.
    format_ = Format::Pcapng;
    return PcapngBlock(window, atEnd);
  }
  if (magic == kPcapMicroseconds || magic == kPcapNanoseconds) {
    swapped_ = false;
  } else if (Swap32(magic) == kPcapMicroseconds || Swap32(magic) == kPcapNanoseconds) {
    swapped_ = true;
  } else {
    return Make(Step::NotCapture);
  }
  // format_ is still Unknown here, so the next call runs Start again on the longer window.
  if (window.size() < kPcapFileHeader)
    return atEnd ? Make(Step::NotCapture) : Make(Step::NeedMore, 0, kPcapFileHeader);
  nanoseconds_ = U32(window, 0) == kPcapNanoseconds;
  const std::uint32_t snap = U32(window, 16);
  snapLength_ = snap == 0 || snap > kMaxSnapLength ? kMaxSnapLength : snap;
  // The upper bits hold the FCS length and flags.
  linkType_ = U32(window, 20) & 0x0fffffffU;
  format_ = Format::Pcap;
  return Moved(Make(Step::Skipped, kPcapFileHeader));
}

CaptureFile::Result CaptureFile::PcapRecord(Bytes window, bool atEnd) {
  if (window.empty() && atEnd) return Make(Step::End);
  if (window.size() < kPcapRecordHeader) {
    return atEnd ? Make(Step::CutShort) : Make(Step::NeedMore, 0, kPcapRecordHeader);
  }
  const std::uint32_t captured = U32(window, 8);
  // Checked before the size is used, so that a bad length never asks the caller to buffer more
  // than 262,160 bytes.
  if (captured > kMaxSnapLength) return Make(Step::Garbled);
  const std::size_t size = kPcapRecordHeader + captured;
  if (window.size() < size) return atEnd ? Make(Step::CutShort) : Make(Step::NeedMore, 0, size);
  // Consumes all captured bytes, even those the snap length cuts from `data`; otherwise the next
  // record would be read from inside this packet.
  Result result = Make(Step::Record, size);
  CaptureRecord& record = result.record;
  record.linkType = linkType_;
  record.seconds = U32(window, 0);
  const std::uint32_t fraction = U32(window, 4);
  record.nanoseconds = nanoseconds_ ? fraction : fraction * 1000U;
  record.originalLength = U32(window, 12);
  // Like libpcap, keep no more than the file's snap length.
  record.data = window.subspan(kPcapRecordHeader, std::min(captured, snapLength_));
  return Moved(result);
}

CaptureFile::Result CaptureFile::PcapngBlock(Bytes window, bool atEnd) {
  if (window.empty() && atEnd) return Make(Step::End);
  if (window.size() < 12) return atEnd ? Make(Step::CutShort) : Make(Step::NeedMore, 0, 12);
  const std::uint32_t type = Little32(window, 0);
  if (type == kPcapngSection) {
    // A section's byte order mark sets the order of everything in it, its
    // own length included.
    const std::uint32_t mark = Little32(window, 8);
    if (mark == kPcapngByteOrder) {
      swapped_ = false;
    } else if (Swap32(mark) == kPcapngByteOrder) {
      swapped_ = true;
    } else {
      return Make(offset_ == 0 ? Step::NotCapture : Step::Garbled);
    }
  }
  const std::uint32_t length = U32(window, 4);
  // Type, two copies of the length and no body make 12 bytes. The lower bound also keeps length -
  // 4 below from wrapping.
  if (length < 12 || length % 4 != 0 || length > kMaxBlock)
    return Make(offset_ == 0 ? Step::NotCapture : Step::Garbled);
  if (window.size() < length) return atEnd ? Make(Step::CutShort) : Make(Step::NeedMore, 0, length);
  const Bytes block = window.first(length);
  // The length is repeated at the end of the block; a mismatch means that the next block cannot be
  // found reliably.
  if (U32(block, length - 4) != length) return Make(Step::Garbled);
  if (type == kPcapngSection) return Moved(PcapngSection(block));
  if (offset_ == 0) return Make(Step::NotCapture);
  if (type == 1) return Moved(PcapngInterface(block));
  if (type == 2 || type == 3 || type == 6) return Moved(PcapngPacket(block, type));
  return Moved(Make(Step::Skipped, length));
}

CaptureFile::Result CaptureFile::PcapngSection(Bytes block) {
  if (block.size() < 28 || U16(block, 12) != 1) return Make(Step::Garbled);
  // Packets name interfaces by their place within the section, so those of the section before must
  // go.
  interfaces_.clear();
  return Make(Step::Skipped, block.size());
}

CaptureFile::Result CaptureFile::PcapngInterface(Bytes block) {
  if (block.size() < 20) return Make(Step::Garbled);
  // Without options, times count microseconds and have no offset.
  Interface interface { U16(block, 8), U32(block, 12), 1'000'000, 0 };
  std::int64_t offsetSeconds = 0;
  // Options: code, length, value padded to four bytes, up to the trailer.
  for (std::size_t at = 16; at + 4 <= block.size() - 4;) {
    const std::uint16_t code = U16(block, at);
    const std::uint16_t size = U16(block, at + 2);
    const std::size_t value = at + 4;
    if (code == 0) break;
    if (value + size > block.size() - 4) return Make(Step::Garbled);
    if (code == 9 && size >= 1) {
      const std::uint8_t resolution = block[value];
      const unsigned power = resolution & 0x7fU;
      const bool binary = (resolution & 0x80U) != 0;
      // 2^63 and 10^19 are the largest powers of each base that fit 64 bits. The top bit picks the
      // base: 9 means 10^9 units per second, 0x8a means 2^10 = 1024.
      if ((binary && power > 63) || (!binary && power > 19)) return Make(Step::Garbled);
      std::uint64_t units = 1;
      for (unsigned k = 0; k < power; ++k) units *= binary ? 2 : 10;
      interface.unitsPerSecond = units;
    }
    if (code == 14 && size >= 8) {
      const std::uint64_t low = U32(block, value);
      const std::uint64_t high = U32(block, value + 4);
      // U32 corrects the bytes within each half, but the order of the halves depends on the file
      // too: big-endian files store the high one first.
      offsetSeconds = static_cast<std::int64_t>(swapped_ ? low << 32 | high : high << 32 | low);
    }
    // A value of 5 bytes takes (5 + 3) / 4 * 4 = 8, so the next option starts on a four-byte
    // boundary.
    at = value + (std::size_t{size} + 3) / 4 * 4;
  }
  interface.offsetSeconds = offsetSeconds;
  interfaces_.push_back(interface);
  return Make(Step::Skipped, block.size());
}

CaptureFile::Result CaptureFile::PcapngPacket(Bytes block, std::uint32_t type) {
  const std::size_t body = block.size() - 4;
  Result result = Make(Step::Record, block.size());
  CaptureRecord& record = result.record;
  std::uint32_t interfaceId = 0;
  std::uint64_t units = 0;
  std::size_t dataAt = 0;
  std::uint32_t captured = 0;
  if (type == 3) {
    // A simple packet: interface 0, no time, as long as the block holds.
    if (block.size() < 16) return Make(Step::Garbled);
    record.originalLength = U32(block, 8);
    dataAt = 12;
    // A 1500-byte packet in a block of 112 bytes gives min(1500, 108 - 12) = 96 bytes. The size
    // check above keeps the subtraction from wrapping.
    captured = static_cast<std::uint32_t>(std::min<std::size_t>(record.originalLength, body - dataAt));
  } else {
    if (block.size() < 32) return Make(Step::Garbled);
    interfaceId = type == 2 ? U16(block, 8) : U32(block, 8);
    // The high half comes first in either byte order, unlike the time offset of an interface.
    units = std::uint64_t{U32(block, 12)} << 32 | U32(block, 16);
    captured = U32(block, 20);
    record.originalLength = U32(block, 24);
    dataAt = 28;
    if (captured > body - dataAt) return Make(Step::Garbled);
  }
  // Simple packets need a declared interface as well, since the link type comes from it.
  if (interfaceId >= interfaces_.size()) return Make(Step::Garbled);
  const Interface& interface = interfaces_[interfaceId];
  // As libpcap does, keep no more than the interface's snap length.
  if (interface.snapLength != 0) captured = std::min(captured, interface.snapLength);
  record.linkType = interface.linkType;
  // A simple packet keeps the record's zero time.
  if (type != 3) SplitTime(units, interface.unitsPerSecond, interface.offsetSeconds, record);
  record.data = block.subspan(dataAt, captured);
  return result;
}

}  // namespace wirepeek
