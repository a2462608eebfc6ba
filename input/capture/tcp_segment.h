#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace wirepeek {

// An IPv4 or IPv6 address with a TCP port.
struct Endpoint {
  std::array<std::uint8_t, 16> address{};  // IPv4 in the first four bytes
  std::uint16_t port = 0;
  bool v6 = false;

  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The TCP header fields and payload of one captured packet.
struct TcpSegment {
  static constexpr std::uint8_t kFin = 0x01;
  static constexpr std::uint8_t kSyn = 0x02;
  static constexpr std::uint8_t kRst = 0x04;
  static constexpr std::uint8_t kAck = 0x10;

  Endpoint source;
  Endpoint destination;
  std::uint32_t sequence = 0;
  std::uint32_t acknowledgement = 0;
  std::uint8_t flags = 0;
  // The payload bytes that the capture kept; when `cut`, the segment went
  // on beyond them (the snap length cut the record).
  Bytes payload;
  bool cut = false;
};

// The TCP segment in a captured packet of `linkType` (Ethernet, Linux cooked
// v1 and v2, raw IP, BSD loopback), over IPv4 or IPv6; nothing for any other
// packet, for IP fragments, and when the capture cut the TCP header.
std::optional<TcpSegment> ParseTcpSegment(std::uint32_t linkType, Bytes packet);

}  // namespace wirepeek
