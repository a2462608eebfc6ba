// RFC 6455 frames of one direction: what is a message, what is a report,
// and which frames break the direction, at which position.

#include "input/capture/websocket_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/capture/http_upgrade.h"

namespace wirepeek::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Every event as a line of text.
class Events final : public WebSocketEvents {
 public:
  // Builds the string from both ends of the range, so zero bytes in a message are kept and an
  // empty message gives "binary " with nothing after it.
  void Binary(Bytes message) override {
    lines.push_back("binary " + std::string(message.begin(), message.end()));
  }
  void Text(std::uint64_t size) override { lines.push_back("text " + std::to_string(size)); }
  // A close frame without a payload has no code and gives the bare line "close".
  void Close(std::optional<std::uint16_t> code) override {
    lines.push_back(code ? "close " + std::to_string(*code) : "close");
  }
  void Broken(StreamProblem problem, std::uint64_t position) override {
    // The problem appears as its enum number, so the expected lines depend on the order of the
    // StreamProblem values.
    lines.push_back("broken " + std::to_string(static_cast<int>(problem)) + " at " +
                    std::to_string(position));
  }
  std::vector<std::string> lines;
};

// Builds one frame. `first` is the whole first byte, so a caller can set any mix of final bit
// (0x80), reserved bits and opcode, including forbidden ones: 0x82 is a final binary frame, 0x02
// an unfinished one.
ByteVector Frame(std::uint8_t first, const std::string& payload, bool masked = false) {
  ByteVector frame = {first};
  const std::size_t n = payload.size();
  const std::uint8_t mask = masked ? 0x80 : 0;
  // Picks the shortest length form, as the protocol demands: 3 fits the second byte, 300 becomes
  // 126 then 01 2c, and 70000 becomes 127 then eight bytes ending in 01 11 70, high byte first.
  if (n < 126) {
    frame.push_back(static_cast<std::uint8_t>(mask | n));
  } else if (n < 65536) {
    frame.insert(frame.end(), {static_cast<std::uint8_t>(mask | 126), static_cast<std::uint8_t>(n >> 8),
                               static_cast<std::uint8_t>(n)});
  } else {
    frame.push_back(static_cast<std::uint8_t>(mask | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(n >> shift));
  }
  // The four key bytes differ from each other, so a reader that loses its place in the key between
  // pieces yields wrong text. The key stands between the length and the payload.
  const std::uint8_t key[4] = {0xa1, 0x02, 0xff, 0x30};
  if (masked) frame.insert(frame.end(), key, key + 4);
  for (std::size_t k = 0; k < n; ++k) {
    frame.push_back(static_cast<std::uint8_t>(payload[k]) ^ (masked ? key[k % 4] : 0));
  }
  return frame;
}

ByteVector Join(std::initializer_list<ByteVector> frames) {
  ByteVector all;
  for (const ByteVector& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
  return all;
}

// Raw deflate of `text` with the last four bytes of a sync flush taken off.
std::string Deflated(const std::string& text) {
  // Negative window bits select raw deflate, without the zlib header and checksum, which is what
  // permessage-deflate carries.
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The 64 spare bytes leave room for block headers and the flush marker, since a short text may
  // not shrink at all.
  std::string out(text.size() + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_SYNC_FLUSH);
  // A sync flush ends in 00 00 ff ff. The extension has the sender drop these bytes, and the
  // receiver must supply them again before inflating.
  out.resize(out.size() - z.avail_out - 4);
  deflateEnd(&z);
  return out;
}

// Feeds the bytes in chunks of `piece`, the last one possibly shorter, and returns the event
// lines. `piece` must not be 0, or the loop would not advance. Feeding stops as soon as Feed
// returns false.
std::vector<std::string> Read(const ByteVector& bytes, std::size_t piece, bool deflate = false) {
  Events events;
  DeflateSettings settings;
  settings.enabled = deflate;
  // The stream starts at position 100 rather than 0, so a reported position that forgot the
  // starting offset would show up in the expected lines.
  WebSocketReader reader(100, settings);
  for (std::size_t k = 0; k < bytes.size(); k += piece) {
    if (!reader.Feed(Bytes(bytes).subspan(k, std::min(piece, bytes.size() - k)), events)) break;
  }
  return events.lines;
}

TEST(WebSocketReader, ReadsMessagesInAnyPieces) {
  const std::string big(70000, 'b');
  // The message "two" comes in two fragments with a ping between them, which must not disturb it.
  // 0xc2 is a final binary frame with RSV1 set, marking it as compressed. The close payload 03 e8
  // is 1000, high byte first.
  const ByteVector bytes = Join({
      Frame(0x82, "one"),
      Frame(0x02, "tw", true),
      Frame(0x89, "ping"),
      Frame(0x80, "o", true),
      Frame(0x81, "text"),
      Frame(0x82, std::string(300, 'm')),
      Frame(0x82, big, true),
      Frame(0x82, ""),
      Frame(0xc2, Deflated("squeezed")),
      Frame(0x88, "\x03\xe8"),
      Frame(0x88, ""),
  });
  // The eleven frames give nine lines: the ping gives none and the two fragments share one. The
  // second close is still reported after the first.
  const std::vector<std::string> expected = {
      "binary one",    "binary two", "text 4",          "binary " + std::string(300, 'm'),
      "binary " + big, "binary ",    "binary squeezed", "close 1000",
      "close"};
  // Pieces of one byte cut through every multi-byte length, key and payload; seven makes cuts that
  // drift against the frame borders; the last size delivers everything at once.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Read(bytes, piece, true), expected);
  }
}

TEST(WebSocketReader, BreaksAtTheFirstFrameThatBreaksTheRules) {
  const ByteVector good = Frame(0x82, "ok");  // 4 bytes: the bad frame starts at 104
  const std::vector<std::pair<ByteVector, std::string>> rows = {
      {Frame(0xa2, "x"), "RSV2"},
      {Frame(0xc2, "x"), "RSV1 without permessage-deflate"},
      {Frame(0x83, "x"), "a reserved data opcode"},
      {Frame(0x8b, "x"), "a reserved control opcode"},
      {Frame(0x09, "x"), "a fragmented ping"},
      {Frame(0x89, std::string(126, 'p')), "a ping of 126 bytes"},
      {Frame(0x80, "x"), "a continuation with no message"},
      {Join({Frame(0x02, "a"), Frame(0x82, "b")}), "a new message inside one"},
      {Frame(0x88, "\x03"), "a close of one byte"},
      {{0x82, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0}, "a 64-bit length with its top bit set"},
  };
  for (const auto& [bad, what] : rows) {
    SCOPED_TRACE(what);
    // The first fragment, 0x02 with "a", is itself legal and takes 3 bytes, so the offending frame
    // starts at 104 + 3 = 107.
    const std::size_t at = what == "a new message inside one" ? 107 : 104;
    // The good frame after the bad one must leave no second "binary ok": nothing is reported after
    // the break.
    const std::vector<std::string> expected = {"binary ok", "broken 1 at " + std::to_string(at)};
    EXPECT_EQ(Read(Join({good, bad, good}), 1), expected);
  }
}

TEST(WebSocketReader, CompressedMessageThatDoesNotInflateBreaksAtItsStart) {
  // The first payload byte, 0xff, asks for the reserved deflate block type 3, so inflating fails.
  // The position is that of the frame header, 104, not of the payload at 106, and the problem
  // number differs from that of a broken framing rule.
  EXPECT_EQ(Read(Join({Frame(0x82, "ok"), Frame(0xc2, "\xff\xff\xff")}), 3, true),
            (std::vector<std::string>{"binary ok", "broken 2 at 104"}));
}

TEST(HttpUpgrade, ReadsTheNegotiatedDeflateOfEachSide) {
  // The expected settings are those for reading what one side sends, so the same extension text
  // can give different results for client and server.
  struct Row {
    std::string extensions;
    bool fromClient;
    bool enabled;
    int bits;
    bool noTakeover;
  };
  // Parameters named client_ shape the client's stream and those named server_ the server's: with
  // client_max_window_bits=10 and server_no_context_takeover, the client gets 10 bits with
  // takeover kept, the server 15 bits without it. A parameter without a value leaves 15, names
  // match in any case, and a value may be quoted.
  const std::vector<Row> rows = {
      {"", true, false, 15, false},
      {"x-other, permessage-deflate", false, true, 15, false},
      {"permessage-deflate; client_max_window_bits=10; server_no_context_takeover", true, true, 10, false},
      {"permessage-deflate; client_max_window_bits=10; server_no_context_takeover", false, true, 15, true},
      {"Permessage-Deflate; server_max_window_bits=\"9\"; client_no_context_takeover", false, true, 9, false},
      {"permessage-deflate;client_no_context_takeover", true, true, 15, true},
      {"permessage-deflate; client_max_window_bits", true, true, 15, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extensions + (row.fromClient ? " client" : " server"));
    const DeflateSettings settings = HttpUpgrade::Deflate(row.extensions, row.fromClient);
    EXPECT_EQ(settings.enabled, row.enabled);
    EXPECT_EQ(settings.windowBits, row.bits);
    EXPECT_EQ(settings.noContextTakeover, row.noTakeover);
  }
}

TEST(HttpUpgrade, TellsAnUpgradeFromOtherHeads) {
  EXPECT_TRUE(HttpUpgrade::IsRequest("GET /x HTTP/1.1\r\nUPGRADE:  WebSocket\r\n\r\n"));
  EXPECT_FALSE(HttpUpgrade::IsRequest("GET /x HTTP/1.1\r\nHost: a\r\n\r\n"));
  // The upgrade header alone is not enough; the method must be GET.
  EXPECT_FALSE(HttpUpgrade::IsRequest("POST /x HTTP/1.1\r\nUpgrade: websocket\r\n\r\n"));
  const HttpUpgrade::Response accepted = HttpUpgrade::ParseResponse(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nSec-WebSocket-Protocol: v1\r\n"
      "sec-websocket-extensions: permessage-deflate\r\nSec-WebSocket-Extensions: x-two\r\n\r\n");
  EXPECT_TRUE(accepted.accepted);
  EXPECT_EQ(accepted.protocol, "v1");
  // Extension headers given on several lines are joined with ", " in their order, whatever the
  // case of their names.
  EXPECT_EQ(accepted.extensions, "permessage-deflate, x-two");
  // The status code decides: a 400 is no acceptance even with the upgrade header present.
  EXPECT_FALSE(HttpUpgrade::ParseResponse("HTTP/1.1 400 Bad Request\r\nUpgrade: websocket\r\n\r\n").accepted);
  // The length includes the empty line that ends the head: 14 characters plus two CR LF pairs make
  // 18. A head whose last LF has not come yet has no length.
  EXPECT_EQ(HttpUpgrade::HeadLength("GET / HTTP/1.1\r\n\r\nrest"), 18U);
  EXPECT_EQ(HttpUpgrade::HeadLength("GET / HTTP/1.1\r\n\r"), std::nullopt);
}

}  // namespace
}  // namespace wirepeek::testing
