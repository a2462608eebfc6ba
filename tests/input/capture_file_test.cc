// The capture file reader, record for record against libpcap's reading of
// every capture fixture: link type, time, lengths and bytes, and where the
// file stops being one.

#include "input/capture/capture_file.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wirepeek::testing {
namespace {

// The common form to which both readers' records are reduced. The defaulted comparison covers all
// the fields, so comparing two vectors checks count, order and content at once.
struct Read {
  std::uint32_t linkType;
  std::int64_t seconds;
  std::int64_t microseconds;
  // The packet's length on the wire; `data` holds the captured bytes, which can be fewer when the
  // capture cut the packet short.
  std::uint32_t length;
  std::string data;
  bool operator==(const Read&) const = default;
};

// Used by gtest when a comparison fails. It prints the sizes and not the bytes, so two records
// that differ only in content look alike in the message.
std::ostream& operator<<(std::ostream& out, const Read& read) {
  return out << "{link " << read.linkType << ", " << read.seconds << "." << read.microseconds << ", "
             << read.data.size() << " of " << read.length << " bytes}";
}

// libpcap's records, and whether it ended in an error.
std::vector<Read> ReadWithLibpcap(const std::string& path, bool& failed) {
  char error[PCAP_ERRBUF_SIZE];
  pcap_t* file = pcap_open_offline(path.c_str(), error);
  EXPECT_NE(file, nullptr) << error;
  std::vector<Read> reads;
  // `ASSERT_NE` cannot be used in a function that returns a value, hence the check above and this
  // separate return. `failed` then keeps what the caller put in it.
  if (file == nullptr) return reads;
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int status = 0;
  // The status is kept after the loop because it tells the two endings apart: `PCAP_ERROR` for a
  // broken file, another negative value for its plain end.
  while ((status = pcap_next_ex(file, &header, &data)) == 1) {
    // A time of microseconds beyond a second is carried over, as we do.
    const std::int64_t micro = header->ts.tv_sec * std::int64_t{1'000'000} + header->ts.tv_usec;
    // libpcap names the link type by its DLT_ value, which for raw IP is
    // not the file's LINKTYPE_RAW (101).
    const int dlt = pcap_datalink(file);
    const auto linkType = static_cast<std::uint32_t>(dlt == DLT_RAW ? 101 : dlt);
    // The bytes are copied at once, since libpcap's header and data pointers hold only until the
    // next read.
    reads.push_back({linkType, micro / 1'000'000, micro % 1'000'000, header->len,
                     std::string(reinterpret_cast<const char*>(data), header->caplen)});
  }
  failed = status == PCAP_ERROR;
  pcap_close(file);
  return reads;
}

// Hands over all the remaining bytes each time, with `true` to say that no more will follow.
std::vector<Read> ReadWithOurs(const std::string& bytes, bool& failed) {
  CaptureFile file;
  std::vector<Read> reads;
  Bytes rest(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  for (;;) {
    const CaptureFile::Result result = file.Next(rest, true);
    // A request for more bytes also counts as a failure here, because the whole file has already
    // been given.
    if (result.step != CaptureFile::Step::Record && result.step != CaptureFile::Step::Skipped) {
      failed = result.step != CaptureFile::Step::End;
      return reads;
    }
    if (result.step == CaptureFile::Step::Record) {
      const CaptureRecord& record = result.record;
      // Nanoseconds are cut, not rounded, to match libpcap's microseconds: 5 s and 1999 ns give
      // 5000001, which splits into 5 s and 1 microsecond.
      const std::int64_t micro = record.seconds * 1'000'000 + record.nanoseconds / 1000;
      reads.push_back({record.linkType, micro / 1'000'000, micro % 1'000'000, record.originalLength,
                       std::string(reinterpret_cast<const char*>(record.data.data()), record.data.size())});
    }
    // Skipped blocks move the window too; without this the same block would be read again without
    // end.
    rest = rest.subspan(result.consumed);
  }
}

TEST(CaptureFile, ReadsEveryFixtureRecordForRecordAsLibpcapDoes) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(WIREPEEK_CAPTURE_FIXTURES)) {
    const std::string path = entry.path().string();
    if (!path.ends_with(".pcap") && !path.ends_with(".pcapng")) continue;
    SCOPED_TRACE(path);
    ++files;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    bool libpcapFailed = false;
    bool oursFailed = false;
    const std::vector<Read> expected = ReadWithLibpcap(path, libpcapFailed);
    const std::vector<Read> actual = ReadWithOurs(bytes.str(), oursFailed);
    EXPECT_EQ(actual, expected);
    // A damaged fixture is a valid case: both readers must give the same records before the damage
    // and then both fail.
    EXPECT_EQ(oursFailed, libpcapFailed);
  }
  // Guards against a wrong or empty directory, with which the loop would pass without checking
  // anything.
  EXPECT_GT(files, 0);
}

// Bytes fed in any pieces read as the whole file reads.
TEST(CaptureFile, ReadsTheSameRecordsFromAWindowThatGrowsByteByByte) {
  std::ifstream in(std::string(WIREPEEK_CAPTURE_FIXTURES) + "/two_interfaces.pcapng", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  bool failed = false;
  const std::vector<Read> whole = ReadWithOurs(bytes, failed);
  CaptureFile file;
  std::vector<Read> pieces;
  // The window is the range from `begin` to `end`. It starts empty, grows at the end by one byte
  // when the reader asks, and loses the consumed bytes at the front.
  std::size_t begin = 0;
  std::size_t end = 0;
  for (;;) {
    const Bytes window(reinterpret_cast<const std::uint8_t*>(bytes.data()) + begin, end - begin);
    const CaptureFile::Result result = file.Next(window, end == bytes.size());
    if (result.step == CaptureFile::Step::NeedMore) {
      // Asking for more when the whole file is in the window would otherwise push `end` past the
      // buffer.
      ASSERT_LT(end, bytes.size());
      ++end;
      continue;
    }
    if (result.step == CaptureFile::Step::End) break;
    ASSERT_TRUE(result.step == CaptureFile::Step::Record || result.step == CaptureFile::Step::Skipped);
    if (result.step == CaptureFile::Step::Record) {
      const CaptureRecord& r = result.record;
      const std::int64_t micro = r.seconds * 1'000'000 + r.nanoseconds / 1000;
      pieces.push_back({r.linkType, micro / 1'000'000, micro % 1'000'000, r.originalLength,
                        std::string(reinterpret_cast<const char*>(r.data.data()), r.data.size())});
    }
    begin += result.consumed;
    // The reader's own offset must equal the sum of what it reported as consumed, however often it
    // was called again for want of bytes.
    EXPECT_EQ(file.offset(), begin);
  }
  EXPECT_EQ(pieces, whole);
}

}  // namespace
}  // namespace wirepeek::testing
