// The real program on captures of real and crafted WebSocket traffic: each
// binary message it prints is compared with what its sender logged, and
// with what tshark reassembles from the same capture; its errors and the
// fields of its separators with tshark's own view of the frames.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "input/capture/capture_file.h"
#include "testing/capture_peers.h"
#include "testing/child_process.h"
#include "testing/read_all.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

std::string Fixture(const std::string& name) { return std::string(WIREPEEK_CAPTURE_FIXTURES) + "/" + name; }

// Reads in binary mode, byte for byte. A file that can't be opened gives an empty string, not an
// error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One capture with the log of what its senders sent. Both tests that walk kCases run wirepeek with
// `flags`; only the comparison with tshark uses `decodeAs` and `lost`.
struct CaptureCase {
  std::string file;
  std::string log;
  std::vector<std::string> flags;  // more options for wirepeek
  std::string decodeAs;            // tshark's "Decode As" for the same
  bool lost = false;               // the capture lost segments
};

// A row that gives wirepeek a --ws-port must give tshark the same port in `decodeAs`, or the two
// would not read the same streams as WebSocket.
const std::vector<CaptureCase> kCases = {
    {"websocket_ethernet.pcap", "websocket_ethernet.log", {}, ""},
    {"websocket_cooked.pcap", "websocket_cooked.log", {}, ""},
    {"websocket_cooked2.pcap", "websocket_cooked2.log", {}, ""},
    {"pcapng.pcapng", "pcapng.log", {}, ""},
    {"two_interfaces.pcapng", "two_interfaces.log", {}, "", true},
    {"split_and_joined.pcap", "split_and_joined.log", {}, ""},
    {"nanoseconds.pcap", "nanoseconds.log", {}, ""},
    {"fragments_and_ping.pcap", "fragments_and_ping.log", {}, ""},
    {"reordered_retransmitted.pcap", "reordered_retransmitted.log", {}, ""},
    {"lost_segment.pcap", "lost_segment.log", {}, "", true},
    {"mid_connection.pcap", "mid_connection.log", {"--ws-port=8080"}, "-d tcp.port==8080,websocket"},
    {"big_endian.pcap", "big_endian.log", {"--ws-port=8080"}, "-d tcp.port==8080,websocket"},
    {"ipv6_loopback.pcap", "ipv6_loopback.log", {}, ""},
    {"tls_and_other.pcap", "tls_and_other.log", {}, ""},
    {"snap_length.pcap", "snap_length.log", {}, "", true},
};

// Line ends and color are fixed here so that ParseCaptureOutput and the comparisons of whole
// outputs don't depend on the defaults. Tests that need JSON or standard input call RunChild
// themselves.
ChildResult RunCapture(const std::string& file, const std::vector<std::string>& flags) {
  std::vector<std::string> arguments = {"--lf", "--color=never"};
  arguments.insert(arguments.end(), flags.begin(), flags.end());
  arguments.push_back("--pcap=" + file);
  return RunChild({.arguments = arguments});
}

// Every packet wirepeek prints, direction by direction, is the one its
// sender sent there, in the order sent.
TEST(CaptureRoute, PrintsEachBinaryMessageTheSenderLogged) {
  for (const CaptureCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const ChildResult result = RunCapture(Fixture(c.file), c.flags);
    // Captures with lost segments end with status 0 too; only with -e, as in
    // GapsAreOneErrorAtTsharksPosition, does a gap change the status.
    ASSERT_EQ(result.ended, "exit 0") << result.errors;
    const CaptureOutput output = ParseCaptureOutput(result.output);
    // The streamed front() runs only when the expectation fails, so it is never called on an empty
    // list.
    EXPECT_TRUE(output.stray.empty()) << output.stray.front();
    // Grouped by stream and side, since a sender's log fixes the order within one direction but
    // not between the two.
    std::map<Direction, std::vector<std::string>> printed;
    for (const CapturePacket& packet : output.packets)
      printed[{packet.stream, packet.fromClient}].push_back(packet.text);
    std::map<Direction, std::vector<std::string>> sent;
    for (const auto& [direction, texts] : ReadSenderLog(Fixture(c.log)))
      sent[direction] = DecodeEach(texts, false);
    // Without this, a log that reads as empty and a run that prints no packet would compare as
    // equal.
    ASSERT_FALSE(sent.empty());
    // Comparing whole maps also catches a direction that is found on one side only, and a packet
    // too many, too few or out of order.
    EXPECT_EQ(printed, sent);
  }
}

// Every binary message that tshark reassembles is printed at the same frame,
// in the same stream and direction. tshark 4.0 joins the messages of one
// frame with commas; it does not inflate the messages it reports as failing
// to, nor compressed fragmented ones (their frames hold only continuations),
// nor a compressed empty message (it shows the one byte "00" of its empty
// deflate block). Past a gap only the sender's log counts.
TEST(CaptureRoute, PrintsEachBinaryMessageTsharkReassembles) {
  // tshark takes its time to start: all cases at once.
  std::vector<std::future<std::vector<std::vector<std::string>>>> views;
  views.reserve(kCases.size());
  for (const CaptureCase& c : kCases) {
    // std::launch::async forces a thread per case; the default policy could put each run off until
    // get(). `c` may be captured by reference because it names an element of kCases, which
    // outlives the tasks.
    views.push_back(std::async(std::launch::async, [&c] {
      // The order of the fields is the order of the columns, which the code below reads as row[0]
      // to row[7]. The filter lets lost-segment frames through as well, so that a gap is seen even
      // at a frame with no WebSocket message.
      return TsharkFields(
          Fixture(c.file),
          "-o tcp.reassemble_out_of_order:TRUE -Y \"websocket || tcp.analysis.lost_segment\" " + c.decodeAs,
          {"frame.number", "tcp.stream", "tcp.srcport", "websocket.opcode", "websocket.rsv",
           "websocket.decompression.failed.expert", "data.data", "tcp.analysis.lost_segment"});
    }));
  }
  for (std::size_t n = 0; n < kCases.size(); ++n) {
    const CaptureCase& c = kCases[n];
    SCOPED_TRACE(c.file);
    const CaptureOutput output = ParseCaptureOutput(RunCapture(Fixture(c.file), c.flags).output);
    const auto rows = views[n].get();
    // A direction stops at its first gap; tshark reads on where it can.
    std::map<std::pair<std::string, std::string>, std::uint64_t> gapAt;
    // The first marked frame of each stream and source port. Rows come in frame order and
    // try_emplace keeps the earlier entry: marks at frames 12 and 20 leave 12. In a capture
    // without `lost` the marks are ignored, so its messages are all still compared.
    for (const auto& row : rows) {
      if (c.lost && row.size() == 8 && !row[7].empty())
        gapAt.try_emplace({row[1], row[2]}, std::stoull(row[0]));
    }
    // 0x04 is RSV1, the bit that permessage-deflate sets on the first frame of a compressed
    // message. The field may hold several values joined by commas, hence find() and not ==. This
    // needs a pass of its own: the set must be complete before the rows are judged below.
    std::set<std::string> compressedStreams;
    for (const auto& row : rows) {
      if (row.size() == 8 && row[4].find("0x04") != std::string::npos) compressedStreams.insert(row[1]);
    }
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
    // Parallel lists: hexes[k] is the message of keys[k], and so is decoded[k] later. Add to both
    // or to neither.
    std::vector<Key> keys;
    std::vector<std::string> hexes;
    for (const auto& row : rows) {
      if (row.size() != 8 || row[6].empty() || !row[5].empty()) continue;
      // True for "0" and "0,0", false for "2" or "2,0". Such a row is dropped only in a stream
      // that uses compression; fragmented messages of other streams are still compared.
      const bool onlyContinuations = row[3].find_first_not_of("0,") == std::string::npos;
      if (onlyContinuations && compressedStreams.contains(row[1])) continue;
      if (row[4] == "0x04" && row[6] == "00") continue;
      const auto gap = gapAt.find({row[1], row[2]});
      // With a gap at frame 12, a message at frame 11 is compared and one at frame 12 or later is
      // not. The other direction of the stream is not affected.
      if (gap != gapAt.end() && std::stoull(row[0]) >= gap->second) continue;
      std::istringstream joined(row[6]);
      // A frame that completes two messages, such as "9405,9206", gives two entries with the same
      // frame, stream and port.
      for (std::string hex; std::getline(joined, hex, ',');) {
        keys.emplace_back(std::stoull(row[0]), std::stoull(row[1]), row[2]);
        hexes.push_back(hex);
      }
    }
    // Guards against a filter or a column change that leaves no message, with which the loop below
    // would pass without comparing anything.
    EXPECT_FALSE(keys.empty());
    const std::vector<std::string> decoded = DecodeEach(hexes, true);
    // A multiset, since one frame may complete two equal messages and both must then have been
    // printed. What is left in it at the end is no failure: tshark doesn't show every message, and
    // the sender's log covers the rest.
    std::multiset<std::tuple<std::uint64_t, std::uint64_t, std::string, std::string>> printed;
    for (const CapturePacket& packet : output.packets) {
      // The last colon, because an IPv6 source such as "[::1]:8080" has others inside its
      // brackets. tshark's key holds the bare port.
      const std::string port = packet.source.substr(packet.source.rfind(':') + 1);
      printed.emplace(packet.frame, packet.stream, port, packet.text);
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto& [frame, stream, port] = keys[k];
      SCOPED_TRACE("frame " + std::to_string(frame));
      const auto found = printed.find({frame, stream, port, decoded[k]});
      ASSERT_NE(found, printed.end()) << decoded[k];
      // Erasing by iterator takes out one entry. Erasing by value would take out all equal ones,
      // and a second equal message would then not be found.
      printed.erase(found);
    }
  }
}

// tshark's frame: its time as the separator shows it, and its endpoints.
struct TsharkFrame {
  // In one of two forms, by the `iso` given to TsharkFrames: that of the separators or that of the
  // JSON objects.
  std::string time;
  // Address and port as Endpoint joins them, the form that wirepeek's own output is compared with.
  std::string source;
  std::string destination;
  std::uint64_t stream;
};

std::string Endpoint(const std::string& v4, const std::string& v6, const std::string& port) {
  return v4.empty() ? "[" + v6 + "]:" + port : v4 + ":" + port;
}

// Maps frame numbers to what tshark says of them. `iso` picks the time of the JSON objects, with
// "T" and "Z", over that of the separators, with a space and " UTC".
std::map<std::uint64_t, TsharkFrame> TsharkFrames(const std::string& capture, bool iso) {
  std::map<std::uint64_t, TsharkFrame> frames;
  for (const auto& row : TsharkFields(capture, "-Y tcp",
                                      {"frame.number", "frame.time_epoch", "ip.src", "ipv6.src",
                                       "tcp.srcport", "ip.dst", "ipv6.dst", "tcp.dstport", "tcp.stream"})) {
    // A row with missing columns is left out, so a lookup of its frame fails in the test instead
    // of comparing wrong fields.
    if (row.size() != 9) continue;
    // The epoch time is split as text, because a double can't hold every nanosecond fraction.
    // 1700000000.123456789 becomes "2023-11-14 22:13:20.123456 UTC": the fraction is cut to six
    // digits, not rounded.
    const std::size_t point = row[1].find('.');
    const std::time_t seconds = std::stoll(row[1].substr(0, point));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &utc);
    const std::string time = std::string(text) + "." + row[1].substr(point + 1, 6) + (iso ? "Z" : " UTC");
    frames[std::stoull(row[0])] = {time, Endpoint(row[2], row[3], row[4]), Endpoint(row[5], row[6], row[7]),
                                   std::stoull(row[8])};
  }
  return frames;
}

// The client of each stream: the side of its SYN, by tshark.
std::map<std::uint64_t, std::string> Clients(const std::string& capture) {
  // The filter asks for SYN without ACK because the server's answer carries both. A stream whose
  // SYN is not in the capture gets no entry, and clients.at() then throws, so the tests that use
  // this need captures that hold the start of each connection they look up.
  std::map<std::uint64_t, std::string> clients;
  for (const auto& row : TsharkFields(capture, "-Y \"tcp.flags.syn==1 && tcp.flags.ack==0\"",
                                      {"tcp.stream", "ip.src", "ipv6.src", "tcp.srcport"})) {
    if (row.size() == 4) clients[std::stoull(row[0])] = Endpoint(row[1], row[2], row[3]);
  }
  return clients;
}

// Works backwards from each printed packet to tshark's frame of that number, so it checks the
// fields of the separators, not whether packets are missing.
TEST(CaptureRoute, SeparatorsNameTsharksFrameTimeEndpointsAndStream) {
  for (const char* file : {"websocket_cooked2.pcap", "two_interfaces.pcapng", "ipv6_loopback.pcap"}) {
    SCOPED_TRACE(file);
    // Runs one tshark beside the other that TsharkFrames starts. `file` is captured by value, as
    // the pointer is all the task needs.
    auto clientsView = std::async(std::launch::async, [file] { return Clients(Fixture(file)); });
    const auto frames = TsharkFrames(Fixture(file), false);
    const auto clients = clientsView.get();
    const CaptureOutput output = ParseCaptureOutput(RunCapture(Fixture(file), {}).output);
    ASSERT_FALSE(output.packets.empty());
    for (const CapturePacket& packet : output.packets) {
      SCOPED_TRACE("frame " + std::to_string(packet.frame));
      const auto frame = frames.find(packet.frame);
      ASSERT_NE(frame, frames.end());
      EXPECT_EQ(packet.time, frame->second.time);
      EXPECT_EQ(packet.stream, frame->second.stream);
      // The frame that completes a message travels the message's way.
      EXPECT_EQ(packet.source, frame->second.source);
      EXPECT_EQ(packet.destination, frame->second.destination);
      // `fromClient` must agree with the SYN: it is true exactly when the packet's source is the
      // endpoint that opened the stream.
      EXPECT_EQ(packet.fromClient, clients.at(packet.stream) == packet.source);
    }
  }
}

// The counterpart of the separator test for --json: one object per line, each looked up in
// tshark's frames by its number.
TEST(CaptureRoute, JsonObjectsCarryTsharksFrameFields) {
  const std::string file = Fixture("websocket_ethernet.pcap");
  const auto frames = TsharkFrames(file, true);
  const auto clients = Clients(file);
  const ChildResult result = RunChild({.arguments = {"--json", "--pcap", file}});
  ASSERT_EQ(result.ended, "exit 0");
  simdjson::dom::parser parser;
  std::set<std::string> kinds;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    simdjson::dom::element object;
    ASSERT_EQ(parser.parse(line).get(object), simdjson::SUCCESS);
    std::uint64_t frame = 0;
    std::uint64_t stream = 0;
    // These views point into the parser's memory and hold only until the next parse() call, which
    // reuses it. `kinds` therefore stores strings, copied from `kind`.
    std::string_view time;
    std::string_view source;
    std::string_view destination;
    std::string_view from;
    std::string_view kind;
    ASSERT_EQ(object["frame"].get(frame), simdjson::SUCCESS);
    ASSERT_EQ(object["time"].get(time), simdjson::SUCCESS);
    ASSERT_EQ(object["src"].get(source), simdjson::SUCCESS);
    ASSERT_EQ(object["dst"].get(destination), simdjson::SUCCESS);
    ASSERT_EQ(object["stream"].get(stream), simdjson::SUCCESS);
    ASSERT_EQ(object["from"].get(from), simdjson::SUCCESS);
    ASSERT_EQ(object["kind"].get(kind), simdjson::SUCCESS);
    kinds.emplace(kind);
    const TsharkFrame& expected = frames.at(frame);
    EXPECT_EQ(time, expected.time);
    EXPECT_EQ(source, expected.source);
    EXPECT_EQ(destination, expected.destination);
    EXPECT_EQ(stream, expected.stream);
    EXPECT_EQ(from, clients.at(stream) == source ? "client" : "server");
  }
  // The loop above takes the objects as they come, so this makes sure that packets, other binary
  // messages, text and close frames were all among them.
  for (const char* kind : {"update", "rtt request", "websocket", "text", "close"}) {
    EXPECT_TRUE(kinds.contains(kind)) << kind;
  }
}

// The stream position of the first byte that tshark finds missing: the
// next sequence number of the direction's last segment before it, or the
// end of the bytes a cut record kept.
TEST(CaptureRoute, GapsAreOneErrorAtTsharksPosition) {
  struct GapCase {
    std::string file;
    std::string direction;
  };
  for (const GapCase& c :
       {GapCase{"lost_segment.pcap", "client to server"}, GapCase{"snap_length.pcap", "client to server"}}) {
    SCOPED_TRACE(c.file);
    // Only segments with payload, in capture order. tshark counts sequence numbers from 0 at the
    // SYN, so the first byte of the stream has number 1 and a stream position is the sequence
    // number minus 1.
    const auto rows = TsharkFields(Fixture(c.file), "-Y \"tcp.len>0\"",
                                   {"tcp.stream", "tcp.srcport", "tcp.seq", "tcp.nxtseq", "frame.cap_len",
                                    "frame.len", "tcp.len", "tcp.analysis.lost_segment"});
    // For each source port, the sequence number after its last segment, so that the two directions
    // don't mix.
    std::map<std::string, std::uint64_t> next;
    std::string expected;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 8U);
      const std::uint64_t seq = std::stoull(row[2]);
      // Payload bytes the record kept. frame.len minus tcp.len is the size of all headers: with a
      // frame of 1066 bytes, 1000 of them payload, and 266 captured, 266 - 66 = 200 were kept.
      const std::uint64_t kept = std::stoull(row[4]) - (std::stoull(row[5]) - std::stoull(row[6]));
      // The gap starts where the direction's previous segment ended, not at this row's own
      // sequence number. If that segment left `next` at 501, the first missing byte is at 500.
      // `next` must not yet hold this row's value, so it is updated last.
      if (!row[7].empty()) {
        expected = "Error: Bytes lost in stream " + row[0] + ", " + c.direction + " at " +
                   std::to_string(next[row[1]] - 1);
        break;
      }
      // Here the segment itself was cut by the capture. With sequence number 1001 and 200 bytes
      // kept, the first missing byte is at 1000 + 200 = 1200.
      if (kept < std::stoull(row[6])) {
        expected = "Error: Bytes lost in stream " + row[0] + ", " + c.direction + " at " +
                   std::to_string(seq - 1 + kept);
        break;
      }
      next[row[1]] = std::stoull(row[3]);
    }
    // Leaving the loop without a gap would mean that the capture no longer shows what this test is
    // about.
    ASSERT_FALSE(expected.empty());
    const ChildResult result = RunCapture(Fixture(c.file), {"-e"});
    EXPECT_EQ(result.ended, "exit 3");
    // The whole list is compared, so a second error for the same gap fails as well.
    EXPECT_EQ(ParseCaptureOutput(result.output).errors, std::vector<std::string>{expected});
  }
}

// A file cut short or followed by garbage: one error at the end of the
// records tshark reads.
TEST(CaptureRoute, BrokenFileIsOneErrorAfterItsLastRecord) {
  for (const auto& [file, message] : {std::pair{"cut_short.pcap", "Capture file cut short"},
                                      std::pair{"garbage.pcap", "Capture file garbled"}}) {
    SCOPED_TRACE(file);
    // A pcap file starts with a header of 24 bytes, and each record has one of 16 before its
    // captured bytes. Two records of 74 and 66 bytes end at 24 + 90 + 82 = 196, the position the
    // error must name.
    std::uint64_t end = 24;
    for (const auto& row : TsharkFields(Fixture(file), "", {"frame.cap_len"}))
      end += 16 + std::stoull(row.at(0));
    const ChildResult result = RunCapture(Fixture(file), {});
    EXPECT_EQ(result.ended, "exit 0");
    const CaptureOutput output = ParseCaptureOutput(result.output);
    EXPECT_EQ(output.errors,
              std::vector<std::string>{"Error: " + std::string(message) + " at " + std::to_string(end)});
    // What came before is printed as from the whole file.
    EXPECT_FALSE(output.packets.empty());
  }
}

// Reports are the lines for what is no packet: TLS, connections that are not WebSocket,
// handshakes, text messages and close frames. The first half checks fixed lines, the second builds
// them from tshark's fields and compares them in order.
TEST(CaptureRoute, ReportsConnectionsAndMessagesItDoesNotDecode) {
  const CaptureOutput tls = ParseCaptureOutput(RunCapture(Fixture("tls_and_other.pcap"), {}).output);
  // Stops the test here on another count, since the lines below index into the list.
  ASSERT_EQ(tls.reports.size(), 3U);
  EXPECT_TRUE(tls.reports[0].ends_with("stream 0, client to server: TLS, not decodable"));
  EXPECT_TRUE(tls.reports[1].ends_with("stream 1, server to client: not WebSocket"));
  EXPECT_TRUE(
      tls.reports[2].ends_with("stream 2, server to client: WebSocket, subprotocol none, extensions none"));
  // tshark's own view of the handshakes, text messages and close frames.
  const std::string file = Fixture("websocket_ethernet.pcap");
  const auto clients = Clients(file);
  std::vector<std::string> expected;
  for (const auto& row :
       TsharkFields(file, "-Y \"http.response.code==101 || websocket.opcode==1 || websocket.opcode==8\"",
                    {"tcp.stream", "ip.src", "ipv6.src", "tcp.srcport", "websocket.opcode",
                     "websocket.payload.text", "websocket.payload.close.status_code",
                     "http.sec_websocket_protocol", "http.sec_websocket_extensions"})) {
    ASSERT_EQ(row.size(), 9U);
    const std::uint64_t stream = std::stoull(row[0]);
    std::string line = "stream " + row[0] + ", ";
    line +=
        clients.at(stream) == Endpoint(row[1], row[2], row[3]) ? "client to server: " : "server to client: ";
    // No opcode means that the row is the 101 response of the handshake. Each row is taken to hold
    // one message: an opcode other than exactly "1" is read as a close.
    if (row[4].empty()) {
      line += "WebSocket, subprotocol \"" + row[7] + "\", extensions " +
              (row[8].empty() ? "none" : "\"" + row[8] + "\"");
    } else if (row[4] == "1") {
      line += "text message, " + std::to_string(row[5].size()) + " bytes";
    } else {
      line += "close, code " + row[6];
    }
    expected.push_back(line);
  }
  std::vector<std::string> reported;
  for (const std::string& report : ParseCaptureOutput(RunCapture(file, {}).output).reports) {
    // Cuts off the front of the report, which the expected lines don't have. The 2 skips the comma
    // and the space, so the rest starts with "stream".
    reported.push_back(report.substr(report.find(", stream ") + 2));
  }
  EXPECT_EQ(reported, expected);
}

// A port taken as WebSocket still reads a handshake as one, and TLS as TLS.
TEST(CaptureRoute, WebSocketPortKeepsHandshakesAndTls) {
  for (const auto& [file, port] : {std::pair{"split_and_joined.pcap", "--ws-port=8080"},
                                   std::pair{"websocket_ethernet.pcap", "--ws-port=28766"},
                                   std::pair{"tls_and_other.pcap", "--ws-port=443"}}) {
    SCOPED_TRACE(file);
    const ChildResult plain = RunCapture(Fixture(file), {});
    // Port 1 is given besides the real one to show that the option may be repeated and that the
    // second doesn't replace or disturb the first.
    const ChildResult byPort = RunCapture(Fixture(file), {port, "--ws-port=1"});
    EXPECT_EQ(byPort.ended, "exit 0");
    EXPECT_EQ(byPort.output, plain.output);
  }
}

// The input is given whole here; PipePrintsEachMessageBeforeTheNextRecord checks the timing.
TEST(CaptureRoute, StandardInputPrintsWhatTheFilePrints) {
  const std::string file = Fixture("websocket_cooked.pcap");
  const ChildResult fromFile = RunCapture(file, {});
  const ChildResult fromPipe =
      RunChild({.arguments = {"--lf", "--color=never", "--pcap", "-"}, .input = ReadFile(file)});
  EXPECT_EQ(fromPipe.ended, "exit 0");
  EXPECT_EQ(fromPipe.output, fromFile.output);
}

// From a pipe, a message is printed once the record that completes it has
// come, while the writer still holds the rest.
TEST(CaptureRoute, PipePrintsEachMessageBeforeTheNextRecord) {
  const std::string file = Fixture("websocket_ethernet.pcap");
  const std::string bytes = ReadFile(file);
  // The output for the complete file is the reference. Both halves of the piped run are compared
  // with parts of it.
  const std::string whole = RunCapture(file, {}).output;
  const CaptureOutput parsed = ParseCaptureOutput(whole);
  ASSERT_FALSE(parsed.packets.empty());
  const std::uint64_t frame = parsed.packets.front().frame;
  // The file up to the end of that frame's record.
  CaptureFile reader;
  std::size_t end = 0;
  // Frame numbers count records from 1, so the loop ends right after record number `frame`.
  // Skipped parts of the file move `end` but have no number.
  for (std::uint64_t records = 0; records < frame;) {
    const CaptureFile::Result result = reader.Next(
        Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + end, bytes.size() - end), true);
    // Any other step would leave the count where it is, and the loop might never end.
    ASSERT_TRUE(result.step == CaptureFile::Step::Record || result.step == CaptureFile::Step::Skipped);
    if (result.step == CaptureFile::Step::Record) ++records;
    end += result.consumed;
  }
  // What the frames up to it print: the output before the first line that
  // names a later frame.
  std::size_t cut = 0;
  while (cut < whole.size()) {
    // `next` is the start of the following line, which needs every line of the output, the last
    // one too, to end in a newline.
    const std::size_t next = whole.find('\n', cut) + 1;
    const std::string_view line(whole.data() + cut, next - cut);
    // Packets start with "==> frame " and reports with "# frame ". Lines with neither belong to
    // the entry before them and stay on its side of the cut.
    if ((line.starts_with("==> frame ") || line.starts_with("# frame ")) &&
        std::stoull(std::string(line.substr(line.find("frame ") + 6))) > frame) {
      break;
    }
    cut = next;
  }
  int ends[2];
  // O_CLOEXEC keeps the write end out of the child. If the child inherited it, closing it here
  // would not end the child's input.
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ChildProcess process({.arguments = {"--lf", "--color=never", "--pcap", "-"}, .inputFd = ends[0]});
  ::close(ends[0]);
  ASSERT_EQ(::write(ends[1], bytes.data(), end), static_cast<ssize_t>(end));
  // The write end is still open, so this text can't be owed to the end of the input. A program
  // that waits for more input fails at the time limit of 30 seconds instead of hanging the test.
  EXPECT_EQ(ReadAtLeast(process.Output(), cut, std::chrono::seconds(30)), whole.substr(0, cut));
  ASSERT_EQ(::write(ends[1], bytes.data() + end, bytes.size() - end),
            static_cast<ssize_t>(bytes.size() - end));
  ::close(ends[1]);
  const ChildResult run = process.Finish();
  // Finish returns what was not read before, so the two parts together must be the output of the
  // whole file, with nothing twice.
  EXPECT_EQ(run.output, whole.substr(cut));
  EXPECT_EQ(run.ended, "exit 0");
}

// An empty file, plain text, and the four magic bytes of a pcap file with no header after them.
// Unlike a file that breaks off after its records, these give status 2, a message on standard
// error and nothing on standard output.
TEST(CaptureRoute, NoCaptureIsAnInputError) {
  const TempDir dir;
  for (const std::string& contents :
       {std::string(), std::string("hello, not a capture\n"), std::string("\xa1\xb2\xc3\xd4", 4)}) {
    const std::string path = dir.Write("notes", contents);
    const ChildResult result = RunChild({.arguments = {"--pcap", path}});
    EXPECT_EQ(result.ended, "exit 2");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "wirepeek: " + path + ": not a pcap or pcapng capture file\n");
  }
}

}  // namespace
}  // namespace wirepeek::testing
