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
  // The output room is kept from message to message, so that it is not
  // cleared again for each.
  std::vector<std::uint8_t>& out = room_;
  std::size_t produced = 0;
  bool ok = true;
  for (;;) {
    if (produced >= limit) {
      ok = false;
      break;
    }
    if (out.size() == produced) out.resize(std::min(std::max(out.size() * 2, kFirstRoom), limit));
    const std::size_t room = out.size() - produced;
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1U << 30));
    const uInt offered = z.avail_out;
    const int status = inflate(&z, Z_SYNC_FLUSH);
    produced += offered - z.avail_out;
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
  message.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
  // A large message's room goes back; a small one's stays for the next.
  if (out.size() > kKeptRoom) out = {};
  return true;
}

}  // namespace wirepeek
