#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.h"

namespace wirepeek {

// How one direction of a WebSocket connection compresses its messages
// (permessage-deflate, RFC 7692).
struct DeflateSettings {
  bool enabled = false;
  int windowBits = 15;
  bool noContextTakeover = false;
};

// Inflates the messages of one direction, in order: with context takeover
// each message may refer to the ones before it.
class MessageInflater {
 public:
  explicit MessageInflater(const DeflateSettings& settings);
  MessageInflater(const MessageInflater&) = delete;
  MessageInflater& operator=(const MessageInflater&) = delete;
  ~MessageInflater();

  // Replaces `message` with its inflated bytes; false when it does not
  // inflate or would grow beyond `limit` bytes.
  bool Inflate(std::vector<std::uint8_t>& message, std::size_t limit);

 private:
  static constexpr std::size_t kFirstRoom = std::size_t{16} * 1024;
  static constexpr std::size_t kKeptRoom = std::size_t{1} << 20;

  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::vector<std::uint8_t> room_;
  bool noContextTakeover_;
  bool ready_ = false;
};

}  // namespace wirepeek
