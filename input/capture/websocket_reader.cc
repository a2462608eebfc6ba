/*
 * Decodes the WebSocket frames of one direction from pieces of any size and reports the messages
 * they carry. Feed drives it: it gathers a header, has Header check it, collects and unmasks the
 * payload, then calls EndFrame, which hands the last frame of a message to EndMessage. All
 * progress is kept in members, so a piece may stop in the middle of a header or payload. Errors go
 * through Break, after which Feed reads no more.
 */
#include "input/capture/websocket_reader.h"

#include <algorithm>
#include <cassert>

namespace wirepeek {

namespace {

constexpr std::uint8_t kContinuation = 0x0;
constexpr std::uint8_t kText = 0x1;
constexpr std::uint8_t kBinary = 0x2;
constexpr std::uint8_t kClose = 0x8;
constexpr std::uint8_t kPing = 0x9;
constexpr std::uint8_t kPong = 0xa;

bool IsControl(std::uint8_t opcode) { return (opcode & 0x8U) != 0; }

}  // namespace

WebSocketReader::WebSocketReader(std::uint64_t position, const DeflateSettings& deflate)
    : position_(position), deflate_(deflate) {}

// Frees what the direction holds before reporting. The result is always false, so that callers can
// return it directly as their own failure.
bool WebSocketReader::Break(StreamProblem problem, std::uint64_t at, WebSocketEvents& events) {
  broken_ = true;
  message_ = {};
  control_ = {};
  inflater_.reset();
  events.Broken(problem, at);
  return false;
}

bool WebSocketReader::Feed(Bytes bytes, WebSocketEvents& events) {
  while (!broken_ && !bytes.empty()) {
    if (!inPayload_) {
      // The header's length shows in its first two bytes.
      if (headerHave_ == 0) frameStart_ = position_;
      // HeaderSize reads the second byte, so it may be asked only once two bytes are there.
      const std::size_t size = headerHave_ < 2 ? 2 : HeaderSize();
      const std::size_t take = std::min(size - headerHave_, bytes.size());
      std::copy_n(bytes.begin(), take, header_.begin() + static_cast<std::ptrdiff_t>(headerHave_));
      headerHave_ += take;
      position_ += take;
      bytes = bytes.subspan(take);
      // The second byte can raise the size, so the loop goes round again for the rest of the
      // header.
      if (headerHave_ < 2 || headerHave_ < HeaderSize()) continue;
      if (!Header(events)) return false;
      // A frame without payload has to end here: the loop stops when the bytes run out, and its
      // event would wait for the next piece.
      if (remaining_ == 0 && !EndFrame(events)) return false;
      continue;
    }
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
    // Control frames may come between the fragments of a message, so they get a buffer of their
    // own and leave the message as it is.
    std::vector<std::uint8_t>& into = IsControl(opcode_) ? control_ : message_;
    const std::size_t from = into.size();
    into.insert(into.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    if (masked_) {
      // maskAt_ runs on across pieces: when the first brings 5 payload bytes, the next starts with
      // mask_[5 & 3], which is mask_[1].
      for (std::size_t k = from; k < into.size(); ++k) into[k] ^= mask_[maskAt_++ & 3U];
    }
    remaining_ -= take;
    position_ += take;
    bytes = bytes.subspan(take);
    if (remaining_ == 0 && !EndFrame(events)) return false;
  }
  return !broken_;
}

std::size_t WebSocketReader::HeaderSize() const {
  const std::uint8_t length = header_[1] & 0x7fU;
  // A second byte of 0xfe means masked with a 16-bit length: 2 + 2 + 4 = 8 bytes. The largest
  // header is 2 + 8 + 4 = 14, the size of header_.
  return 2 + (length == 126 ? 2U : length == 127 ? 8U : 0U) + ((header_[1] & 0x80U) != 0 ? 4U : 0U);
}

// A whole header is in header_: checks it and starts the payload.
bool WebSocketReader::Header(WebSocketEvents& events) {
  assert(headerHave_ == HeaderSize());
  headerHave_ = 0;
  fin_ = (header_[0] & 0x80U) != 0;
  const bool rsv1 = (header_[0] & 0x40U) != 0;
  opcode_ = header_[0] & 0x0fU;
  masked_ = (header_[1] & 0x80U) != 0;
  std::uint64_t length = header_[1] & 0x7fU;
  std::size_t at = 2;
  if (length == 126) {
    length = std::uint64_t{header_[2]} << 8 | header_[3];
    at = 4;
  } else if (length == 127) {
    length = 0;
    for (std::size_t k = 2; k < 10; ++k) length = length << 8 | header_[k];
    at = 10;
  }
  if (masked_) std::copy_n(header_.begin() + static_cast<std::ptrdiff_t>(at), 4, mask_.begin());
  maskAt_ = 0;
  remaining_ = length;
  inPayload_ = true;
  const bool known = opcode_ == kContinuation || opcode_ == kText || opcode_ == kBinary ||
                     opcode_ == kClose || opcode_ == kPing || opcode_ == kPong;
  bool valid = known && (header_[0] & 0x30U) == 0 && (length >> 63) == 0;
  if (IsControl(opcode_)) {
    // A control frame must be whole, short and uncompressed. It leaves inMessage_ alone, so an
    // open message can go on after it.
    valid = valid && fin_ && length <= 125 && !rsv1;
    control_.clear();
  } else if (opcode_ == kContinuation) {
    valid = valid && inMessage_ && !rsv1;
  } else {
    // RSV1 marks a compressed message, on its first frame only.
    valid = valid && !inMessage_ && (!rsv1 || deflate_.enabled);
    if (valid) {
      inMessage_ = true;
      messageOpcode_ = opcode_;
      compressed_ = rsv1;
      messageStart_ = frameStart_;
      message_.clear();
    }
  }
  if (!valid) return Break(StreamProblem::BadFrame, frameStart_, events);
  // Checked before any payload is stored. Each earlier frame passed this test, so the subtraction
  // cannot wrap, while adding a huge length could. With 200 MiB held, a frame of 60 MiB exceeds
  // the 56 MiB left.
  if (!IsControl(opcode_) && length > kMaxMessage - message_.size()) {
    return Break(StreamProblem::TooLarge, messageStart_, events);
  }
  return true;
}

bool WebSocketReader::EndFrame(WebSocketEvents& events) {
  inPayload_ = false;
  if (opcode_ == kClose) {
    // A close payload is either empty or starts with a two-byte code, so a single byte is
    // malformed.
    if (control_.size() == 1) return Break(StreamProblem::BadFrame, frameStart_, events);
    std::optional<std::uint16_t> code;
    // The code is big-endian: 0x03 0xe8 gives 1000.
    if (control_.size() >= 2) code = static_cast<std::uint16_t>(control_[0] << 8 | control_[1]);
    events.Close(code);
    return true;
  }
  // Pings and pongs end here without an event; a data frame that is not final waits for its
  // continuation.
  if (IsControl(opcode_) || !fin_) return true;
  return EndMessage(events);
}

bool WebSocketReader::EndMessage(WebSocketEvents& events) {
  inMessage_ = false;
  if (compressed_) {
    // Made for the first compressed message and then kept, since later messages may refer back to
    // earlier ones.
    if (!inflater_) inflater_ = std::make_unique<MessageInflater>(deflate_);
    if (!inflater_->Inflate(message_, kMaxMessage))
      return Break(StreamProblem::NoInflate, messageStart_, events);
  }
  // The type comes from the message's first frame, as the last one may be a continuation.
  if (messageOpcode_ == kBinary) {
    events.Binary(message_);
  } else {
    events.Text(message_.size());
  }
  // A large message's room goes back; a small one's stays for the next.
  if (message_.capacity() > std::size_t{1} << 20) {
    message_ = {};
  } else {
    message_.clear();
  }
  return !broken_;
}

}  // namespace wirepeek
