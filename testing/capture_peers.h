#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What the capture route prints, taken apart, and what its peers make of
// the same captures: the senders' logs and tshark. No test framework here.
namespace wirepeek::testing {

// One packet of `wirepeek --pcap --lf --color=never`: its separator's
// fields, and the lines printed for it.
struct CapturePacket {
  std::uint64_t frame = 0;
  std::string time;
  std::string source;
  std::string destination;
  std::uint64_t stream = 0;
  bool fromClient = true;
  std::string text;
};

struct CaptureOutput {
  std::vector<CapturePacket> packets;
  std::vector<std::string> reports;  // the "# ..." lines
  std::vector<std::string> errors;   // the capture's own error lines
  std::vector<std::string> stray;    // lines that belong to nothing
};
CaptureOutput ParseCaptureOutput(const std::string& output);

// A direction of a connection: its stream number and whether the client
// sends it.
using Direction = std::pair<std::uint64_t, bool>;

// The senders' log of a fixture, as Base64 texts in each direction.
std::map<Direction, std::vector<std::string>> ReadSenderLog(const std::string& path);

// What `wirepeek -l --lf --color=never` (with -x, for hexadecimal) prints
// for each packet text, in order; an empty text prints nothing.
std::vector<std::string> DecodeEach(const std::vector<std::string>& texts, bool hex);

// Standard output of a shell command (its standard error is dropped).
std::string Shell(const std::string& command);
// tshark's fields of every frame of `capture`, one vector per frame, after
// `options` (such as "-Y websocket -d tcp.port==8080,websocket").
std::vector<std::vector<std::string>> TsharkFields(const std::string& capture, const std::string& options,
                                                   const std::vector<std::string>& fields);

}  // namespace wirepeek::testing
