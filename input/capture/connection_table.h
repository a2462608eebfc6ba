#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "input/capture/capture_events.h"
#include "input/capture/capture_file.h"
#include "input/capture/tcp_direction.h"
#include "input/capture/tcp_segment.h"

namespace wirepeek {

// The TCP connections of a capture, each put back in order in both
// directions and read as WebSocket where it is one; everything found goes
// to `events`.
class ConnectionTable {
 public:
  // `webSocketPorts`: connections on these ports are WebSocket from their
  // first byte, unless that is a handshake or TLS.
  ConnectionTable(CaptureEvents& events, std::span<const std::uint16_t> webSocketPorts);
  ConnectionTable(const ConnectionTable&) = delete;
  ConnectionTable& operator=(const ConnectionTable&) = delete;
  ~ConnectionTable();

  // The next record of the capture.
  void Record(const CaptureRecord& record);
  // The capture has ended: what still waits behind a hole is lost.
  void Finish();

 private:
  struct Connection;
  struct Key {
    Endpoint low;
    Endpoint high;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  class Direction;

  Connection& Find(const TcpSegment& segment, std::size_t& side);
  bool OnPort(const Endpoint& endpoint) const;
  CaptureContext Context(const Connection& connection, std::size_t side) const;
  void OnData(Connection& connection, std::size_t side, Bytes bytes);
  void Classify(Connection& connection, std::size_t side);
  void Handshake(Connection& connection, std::size_t side);
  void Open(Connection& connection, std::array<std::size_t, 2> heads, const DeflateSettings& low,
            const DeflateSettings& high);
  void Feed(Connection& connection, std::size_t side, Bytes bytes);
  void Report(Connection& connection, std::size_t side, CaptureReport::Kind kind);
  void Finished(Connection& connection, std::size_t side, CaptureReport::Kind kind);
  static void Release(Connection& connection);

  CaptureEvents& events_;
  std::vector<std::uint16_t> ports_;
  std::unordered_map<Key, std::unique_ptr<Connection>, KeyHash> connections_;
  std::uint64_t streams_ = 0;
  std::uint64_t frame_ = 0;
  std::int64_t seconds_ = 0;
  std::uint32_t nanoseconds_ = 0;
};

}  // namespace wirepeek
