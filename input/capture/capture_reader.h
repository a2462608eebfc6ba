#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input/capture/capture_events.h"
#include "input/capture/capture_file.h"
#include "input/capture/connection_table.h"

namespace wirepeek {

// Reads a whole capture from `Source`, which has
// `std::size_t Read(std::uint8_t* into, std::size_t room)` (0 at the end of
// its bytes), holding no more than the largest record and one chunk; each
// record is decoded before the next read. Returns false when the bytes do
// not start as a capture file, and nothing has been reported.
template <typename Source>
bool ReadCapture(Source& source, ConnectionTable& connections, CaptureEvents& events) {
  constexpr std::size_t kChunk = std::size_t{256} * 1024;
  CaptureFile file;
  std::vector<std::uint8_t> buffer(kChunk);
  std::size_t begin = 0;
  std::size_t end = 0;
  bool atEnd = false;
  for (;;) {
    assert(begin <= end && end <= buffer.size());
    const CaptureFile::Result result = file.Next(Bytes(buffer.data() + begin, end - begin), atEnd);
    switch (result.step) {
      case CaptureFile::Step::Record:
        assert(result.consumed <= end - begin);
        connections.Record(result.record);
        begin += result.consumed;
        break;
      case CaptureFile::Step::Skipped:
        begin += result.consumed;
        break;
      case CaptureFile::Step::NeedMore: {
        // Move what is left to the front, make room for the unit, and read.
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
        if (buffer.size() < std::max(result.needed, end + kChunk))
          buffer.resize(std::max(result.needed, end + kChunk));
        const std::size_t got = source.Read(buffer.data() + end, buffer.size() - end);
        end += got;
        atEnd = got == 0;
        break;
      }
      case CaptureFile::Step::NotCapture:
        return false;
      case CaptureFile::Step::End:
        connections.Finish();
        return true;
      case CaptureFile::Step::CutShort:
      case CaptureFile::Step::Garbled:
        connections.Finish();
        events.FileError(
            result.step == CaptureFile::Step::CutShort ? FileProblem::CutShort : FileProblem::Garbled,
            file.offset());
        return true;
    }
  }
}

}  // namespace wirepeek
