#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "input/capture/message_inflater.h"

namespace wirepeek {

// The HTTP Upgrade handshake that opens a WebSocket connection.
namespace HttpUpgrade {

// The longest request or response head read before a connection counts as
// no WebSocket.
inline constexpr std::size_t kMaxHead = std::size_t{64} * 1024;

// The length of the head at the start of `bytes`, through its blank line;
// nothing while the blank line has not come.
std::optional<std::size_t> HeadLength(std::string_view bytes);

// Whether the head is a GET request asking for "Upgrade: websocket".
bool IsRequest(std::string_view head);

struct Response {
  bool accepted = false;   // status 101 with "Upgrade: websocket"
  std::string protocol;    // Sec-WebSocket-Protocol, or empty
  std::string extensions;  // Sec-WebSocket-Extensions, or empty
};
Response ParseResponse(std::string_view head);

// How the negotiated extensions compress the messages that the client
// (`fromClient`) or the server sends.
DeflateSettings Deflate(std::string_view extensions, bool fromClient);

}  // namespace HttpUpgrade

}  // namespace wirepeek
