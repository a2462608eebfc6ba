#include "input/capture/message_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace wirepeek {

struct MessageInflater::Stream {
  z_stream z{};
};

MessageInflater::MessageInflater(const DeflateSettings& settings)
    : stream_(std::make_unique<Stream>()), noContextTakeover_(settings.noContextTakeover) {
  // zlib makes no 8-bit window: a sender's deflate uses 9 for it.
  const int bits = std::clamp(settings.windowBits, 9, 15);
  ready_ = inflateInit2(&stream_->z, -bits) == Z_OK;
}

MessageInflater::~MessageInflater() {
  if (ready_) inflateEnd(&stream_->z);
}

bool MessageInflater::Inflate(std::vector<std::uint8_t>& message, std::size_t limit) {
  if (!ready_) return false;
  // The sender took the empty stored block's four bytes off each message.
  constexpr std::array<std::uint8_t, 4> kTail = {0x00, 0x00, 0xff, 0xff};
  message.insert(message.end(), kTail.begin(), kTail.end());
  z_stream& z = stream_->z;
  z.next_in = message.data();
  z.avail_in = static_cast<uInt>(message.size());
  std::vector<std::uint8_t> out;
  constexpr std::size_t kStep = std::size_t{64} * 1024;
  bool ok = true;
  for (;;) {
    const std::size_t have = out.size();
    if (have >= limit) {
      ok = false;
      break;
    }
    const std::size_t room = std::min(kStep, limit - have);
    out.resize(have + room);
    z.next_out = out.data() + have;
    z.avail_out = static_cast<uInt>(room);
    const int status = inflate(&z, Z_SYNC_FLUSH);
    out.resize(have + room - z.avail_out);
    if (status == Z_STREAM_END) {
      // A message that ends its deflate stream leaves none to take over.
      inflateReset(&z);
      break;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      ok = false;
      break;
    }
    if (z.avail_in == 0 && z.avail_out != 0) break;
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  if (!ok) {
    inflateReset(&z);
    return false;
  }
  if (noContextTakeover_) inflateReset(&z);
  message = std::move(out);
  return true;
}

}  // namespace wirepeek
