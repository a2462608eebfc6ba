#include "input/capture/tcp_segment.h"

#include <algorithm>
#include <cstddef>

namespace wirepeek {

namespace {

constexpr std::uint32_t kLinkNull = 0;
constexpr std::uint32_t kLinkEthernet = 1;
constexpr std::uint32_t kLinkRawOld = 12;
constexpr std::uint32_t kLinkRawOpenBsd = 14;
constexpr std::uint32_t kLinkRaw = 101;
constexpr std::uint32_t kLinkLoop = 108;
constexpr std::uint32_t kLinkLinuxCooked = 113;
constexpr std::uint32_t kLinkIpv4 = 228;
constexpr std::uint32_t kLinkIpv6 = 229;
constexpr std::uint32_t kLinkLinuxCooked2 = 276;

constexpr std::uint16_t kEtherIpv4 = 0x0800;
constexpr std::uint16_t kEtherIpv6 = 0x86dd;
constexpr std::uint8_t kProtocolTcp = 6;

std::uint16_t Big16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
std::uint32_t Big32(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
         b[at + 3];
}

// The IP packet in a link-layer frame, or an empty span.
Bytes IpPacket(std::uint32_t linkType, Bytes frame) {
  switch (linkType) {
    case kLinkEthernet: {
      std::size_t at = 12;
      // VLAN tags, one or two.
      while (frame.size() >= at + 2 && (Big16(frame, at) == 0x8100 || Big16(frame, at) == 0x88a8)) at += 4;
      if (frame.size() < at + 2) return {};
      const std::uint16_t type = Big16(frame, at);
      return type == kEtherIpv4 || type == kEtherIpv6 ? frame.subspan(at + 2) : Bytes{};
    }
    case kLinkLinuxCooked:
      if (frame.size() < 16) return {};
      return Big16(frame, 14) == kEtherIpv4 || Big16(frame, 14) == kEtherIpv6 ? frame.subspan(16) : Bytes{};
    case kLinkLinuxCooked2:
      if (frame.size() < 20) return {};
      return Big16(frame, 0) == kEtherIpv4 || Big16(frame, 0) == kEtherIpv6 ? frame.subspan(20) : Bytes{};
    case kLinkNull:
    case kLinkLoop: {
      // The address family in the writer's byte order (DLT_NULL) or in
      // network order (DLT_LOOP): AF_INET is 2, AF_INET6 24, 28, 30 or 10.
      if (frame.size() < 4) return {};
      const std::uint32_t family = frame[0] != 0 ? frame[0] : frame[3];
      const bool known = family == 2 || family == 24 || family == 28 || family == 30 || family == 10;
      return known ? frame.subspan(4) : Bytes{};
    }
    case kLinkRaw:
    case kLinkRawOld:
    case kLinkRawOpenBsd:
    case kLinkIpv4:
    case kLinkIpv6:
      return frame;
    default:
      return {};
  }
}

// Fills the addresses; returns the TCP part of the IP packet and the length
// the IP header says it has, or nothing.
bool IpPayload(Bytes ip, TcpSegment& segment, Bytes& tcp, std::size_t& declared) {
  if (ip.empty()) return false;
  const unsigned version = ip[0] >> 4;
  if (version == 4) {
    const std::size_t header = std::size_t{ip[0] & 0x0fU} * 4;
    if (header < 20 || ip.size() < header) return false;
    const std::size_t total = Big16(ip, 2);
    // A fragment's payload is no segment of its own.
    if ((Big16(ip, 6) & 0x3fffU) != 0 || ip[9] != kProtocolTcp || total < header) return false;
    std::copy_n(ip.begin() + 12, 4, segment.source.address.begin());
    std::copy_n(ip.begin() + 16, 4, segment.destination.address.begin());
    tcp = ip.subspan(header);
    declared = total - header;
    return true;
  }
  if (version != 6 || ip.size() < 40) return false;
  segment.source.v6 = segment.destination.v6 = true;
  std::copy_n(ip.begin() + 8, 16, segment.source.address.begin());
  std::copy_n(ip.begin() + 24, 16, segment.destination.address.begin());
  std::size_t length = Big16(ip, 4);
  std::uint8_t next = ip[6];
  Bytes rest = ip.subspan(40);
  // Hop-by-hop, routing and destination options come before TCP; a
  // fragment header means a fragment.
  while (next == 0 || next == 43 || next == 60) {
    if (rest.size() < 8) return false;
    const std::size_t size = (std::size_t{rest[1]} + 1) * 8;
    if (rest.size() < size || length < size) return false;
    next = rest[0];
    rest = rest.subspan(size);
    length -= size;
  }
  if (next != kProtocolTcp) return false;
  tcp = rest;
  declared = length;
  return true;
}

}  // namespace

std::optional<TcpSegment> ParseTcpSegment(std::uint32_t linkType, Bytes packet) {
  TcpSegment segment;
  Bytes tcp;
  std::size_t declared = 0;
  if (!IpPayload(IpPacket(linkType, packet), segment, tcp, declared)) return std::nullopt;
  if (tcp.size() < 20) return std::nullopt;
  const std::size_t header = std::size_t{tcp[12]} >> 4 << 2;
  if (header < 20 || tcp.size() < header || declared < header) return std::nullopt;
  segment.source.port = Big16(tcp, 0);
  segment.destination.port = Big16(tcp, 2);
  segment.sequence = Big32(tcp, 4);
  segment.acknowledgement = Big32(tcp, 8);
  segment.flags = tcp[13];
  // Link-layer padding may follow the IP packet; a snap length may cut it.
  const std::size_t length = declared - header;
  const std::size_t kept = std::min(length, tcp.size() - header);
  segment.payload = tcp.subspan(header, kept);
  segment.cut = kept < length;
  return segment;
}

}  // namespace wirepeek
