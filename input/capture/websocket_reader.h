#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "input/capture/message_inflater.h"

namespace wirepeek {

// What went wrong in one direction of a connection; it is then read no
// further.
enum class StreamProblem {
  Lost,       // bytes the capture does not hold
  BadFrame,   // a frame that breaks RFC 6455
  NoInflate,  // a compressed message that does not inflate
  TooLarge,   // a message beyond the largest one read
};

// The messages that one direction of a WebSocket connection carries.
class WebSocketEvents {
 public:
  virtual void Binary(Bytes message) = 0;
  virtual void Text(std::uint64_t size) = 0;
  virtual void Close(std::optional<std::uint16_t> code) = 0;
  // At `position` of the direction's bytes; nothing follows.
  virtual void Broken(StreamProblem problem, std::uint64_t position) = 0;

 protected:
  ~WebSocketEvents() = default;
};

// RFC 6455 frames of one direction, read as their bytes come in any pieces:
// masked or not, 7-, 16- and 64-bit lengths, fragmented messages joined,
// control frames between fragments, permessage-deflate inflated.
class WebSocketReader {
 public:
  // The largest message, compressed or inflated.
  static constexpr std::size_t kMaxMessage = std::size_t{256} * 1024 * 1024;

  // `position`: where in the direction's bytes the frames begin.
  WebSocketReader(std::uint64_t position, const DeflateSettings& deflate);

  // False once the direction is broken (and reported as such).
  bool Feed(Bytes bytes, WebSocketEvents& events);

 private:
  std::size_t HeaderSize() const;
  bool Header(WebSocketEvents& events);
  bool EndFrame(WebSocketEvents& events);
  bool EndMessage(WebSocketEvents& events);
  bool Break(StreamProblem problem, std::uint64_t at, WebSocketEvents& events);

  std::uint64_t position_;
  DeflateSettings deflate_;
  std::unique_ptr<MessageInflater> inflater_;
  bool broken_ = false;

  // The frame being read: its header, then `remaining` payload bytes.
  std::array<std::uint8_t, 14> header_{};
  std::size_t headerHave_ = 0;
  bool inPayload_ = false;
  std::uint64_t frameStart_ = 0;
  std::uint64_t remaining_ = 0;
  std::uint8_t opcode_ = 0;
  bool fin_ = false;
  bool masked_ = false;
  std::array<std::uint8_t, 4> mask_{};
  std::size_t maskAt_ = 0;

  // The message the data frames build, and the control frame being read.
  bool inMessage_ = false;
  std::uint8_t messageOpcode_ = 0;
  bool compressed_ = false;
  std::uint64_t messageStart_ = 0;
  std::vector<std::uint8_t> message_;
  std::vector<std::uint8_t> control_;
};

}  // namespace wirepeek
