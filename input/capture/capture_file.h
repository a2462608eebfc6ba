#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace wirepeek {

// One packet record of a capture file.
struct CaptureRecord {
  std::uint32_t linkType = 0;
  // The capture time, in seconds and nanoseconds since 1970 (UTC).
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  // The packet's length on the wire; `data` may be shorter (the snap length).
  std::uint32_t originalLength = 0;
  Bytes data;
};

// The two capture file formats, pcap and pcapng, read record by record from
// a window of the file's bytes that the caller slides along: pure parsing,
// so that files, pipes and fuzz input go through the same code.
class CaptureFile {
 public:
  enum class Step {
    NeedMore,    // `needed` bytes from the window's start make the next unit
    Record,      // `record` is a packet, `consumed` bytes long
    Skipped,     // `consumed` bytes held no packet (headers, other blocks)
    End,         // the file ended where a unit could begin
    NotCapture,  // the file does not start as a capture file
    CutShort,    // the file ends inside a unit, at `offset`
    Garbled,     // the bytes at `offset` are no capture unit
  };
  struct Result {
    Step step = Step::NeedMore;
    std::size_t consumed = 0;
    std::size_t needed = 0;
    CaptureRecord record;
  };

  // The next unit in `window`, the file's bytes from offset() on; `atEnd`
  // when no bytes follow the window. After End, NotCapture, CutShort or
  // Garbled the file is done.
  Result Next(Bytes window, bool atEnd);
  // The file offset of the window's start: the caller moves past `consumed`
  // bytes of each Record or Skipped step, and the reader counts them here.
  std::uint64_t offset() const { return offset_; }

 private:
  enum class Format { Unknown, Pcap, Pcapng };
  struct Interface {
    std::uint32_t linkType;
    std::uint32_t snapLength;
    // Time units per second, and the seconds added to every time.
    std::uint64_t unitsPerSecond;
    std::int64_t offsetSeconds;
  };

  static Result Make(Step step, std::size_t consumed = 0, std::size_t needed = 0);
  Result Start(Bytes window, bool atEnd);
  Result PcapRecord(Bytes window, bool atEnd);
  Result PcapngBlock(Bytes window, bool atEnd);
  Result PcapngSection(Bytes block);
  Result PcapngInterface(Bytes block);
  Result PcapngPacket(Bytes block, std::uint32_t type);
  Result Moved(Result result);
  std::uint32_t U32(Bytes bytes, std::size_t at) const;
  std::uint16_t U16(Bytes bytes, std::size_t at) const;

  Format format_ = Format::Unknown;
  bool swapped_ = false;
  bool nanoseconds_ = false;
  std::uint32_t linkType_ = 0;
  std::uint32_t snapLength_ = 0;
  std::vector<Interface> interfaces_;
  std::uint64_t offset_ = 0;
};

}  // namespace wirepeek
