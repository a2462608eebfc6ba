#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "input/capture/tcp_segment.h"
#include "input/capture/websocket_reader.h"

namespace wirepeek {

// Where and when something in a capture happened: the record (frame) that
// made it complete, numbered from 1, with its time; the direction of the
// TCP connection it came in; the connection's number, from 0 in order of
// appearance (tshark's tcp.stream).
struct CaptureContext {
  std::uint64_t frame = 0;
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  Endpoint source;
  Endpoint destination;
  std::uint64_t stream = 0;
  bool fromClient = true;
};

// A connection or message that is reported, not decoded.
struct CaptureReport {
  enum class Kind {
    WebSocket,     // a handshake completed, or --ws-port took the connection
    Text,          // a text message of `size` bytes
    Close,         // a close frame, with its code if it has one
    Tls,           // a TLS connection
    NotWebSocket,  // a connection of another protocol
  };
  Kind kind = Kind::NotWebSocket;
  bool byPort = false;          // WebSocket: by --ws-port, with no handshake seen
  std::string_view protocol;    // WebSocket: the negotiated subprotocol
  std::string_view extensions;  // WebSocket: the negotiated extensions
  std::uint64_t size = 0;
  std::optional<std::uint16_t> code;
};

// What is wrong with the capture file itself.
enum class FileProblem {
  CutShort,  // it ends inside a record
  Garbled,   // bytes that are no record
};

// What a capture holds, in the order it becomes known.
class CaptureEvents {
 public:
  // A binary message: one packet.
  virtual void Message(const CaptureContext& context, Bytes packet) = 0;
  virtual void Report(const CaptureContext& context, const CaptureReport& report) = 0;
  // At `position` of the direction's bytes, counted from its first (0).
  virtual void StreamError(const CaptureContext& context, StreamProblem problem, std::uint64_t position) = 0;
  // At `offset` of the file.
  virtual void FileError(FileProblem problem, std::uint64_t offset) = 0;

 protected:
  ~CaptureEvents() = default;
};

}  // namespace wirepeek
