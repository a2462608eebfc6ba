/*
 * Sorts the TCP segments of a capture into connections and turns their byte streams into WebSocket
 * messages and reports. Record finds a packet's connection and hands the segment to the
 * TcpDirection of the sending side, whose output returns through a Direction to OnData. From there
 * the connection's kind decides: Classify and Handshake gather the first bytes, and Feed passes
 * frames to that side's WebSocketReader. The frame number and time of the latest record are shared
 * state that Context stamps on events. Records must come in capture order, with Finish after the
 * last.
 */
#include "input/capture/connection_table.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

#include "input/capture/http_upgrade.h"
#include "input/capture/websocket_reader.h"

namespace wirepeek {

namespace {

// Orders endpoints by address family, address and port, which gives both directions of a
// connection the same key.
bool Before(const Endpoint& a, const Endpoint& b) {
  return std::tie(a.v6, a.address, a.port) < std::tie(b.v6, b.address, b.port);
}

std::string_view AsText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
Bytes AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The state of one connection, indexed by endpoint order and not by role; `client` tells which
// index is the client's. The kind only moves forward: from Unknown through Handshake, or directly,
// to WebSocket or Done.
struct ConnectionTable::Connection {
  enum class Kind {
    Unknown,    // no byte has shown what it is
    Handshake,  // an HTTP Upgrade request has begun
    WebSocket,  // frames in both directions
    Done,       // not read any further: TLS, another protocol, a failed upgrade
  };

  std::uint64_t stream = 0;
  Endpoint low;
  Endpoint high;
  // Directions are indexed 0 (from `low`) and 1 (from `high`).
  std::size_t client = 0;
  Kind kind = Kind::Unknown;
  bool ended = false;  // a FIN or RST was seen
  TcpDirection directions[2];
  // The bytes of each direction before its first frame.
  std::string heads[2];
  // Null before the frames begin, and again once a direction is lost, broken or released; Feed
  // then drops its bytes.
  std::unique_ptr<WebSocketReader> readers[2];
  // Kept here because the report of the handshake holds only views of these strings.
  std::string protocol;
  std::string extensions;
};

// What one direction of one connection delivers, at the current record.
class ConnectionTable::Direction final : public WebSocketEvents {
 public:
  // Holds references only and lives on the stack for a single call, so it must not outlive the
  // connection.
  Direction(ConnectionTable& table, Connection& connection, std::size_t side)
      : table_(table), connection_(connection), side_(side) {}

  // TcpDirection's output.
  void Data(Bytes bytes) { table_.OnData(connection_, side_, bytes); }
  // After a gap the next frame boundary is unknown, so this side's reader and gathered bytes go
  // while the other side reads on. A connection that is Done has had its report, and the gap is
  // not worth another.
  void Lost(std::uint64_t position) {
    connection_.readers[side_].reset();
    connection_.heads[side_].clear();
    if (connection_.kind != Connection::Kind::Done) {
      table_.events_.StreamError(table_.Context(connection_, side_), StreamProblem::Lost, position);
    }
  }

  // WebSocketReader's output.
  void Binary(Bytes message) override { table_.events_.Message(table_.Context(connection_, side_), message); }
  void Text(std::uint64_t size) override {
    CaptureReport report;
    report.kind = CaptureReport::Kind::Text;
    report.size = size;
    table_.events_.Report(table_.Context(connection_, side_), report);
  }
  void Close(std::optional<std::uint16_t> code) override {
    CaptureReport report;
    report.kind = CaptureReport::Kind::Close;
    report.code = code;
    table_.events_.Report(table_.Context(connection_, side_), report);
  }
  // Only reports: the reader is still running when it calls this, so it must not be freed here.
  // Feed frees it after the reader has returned false.
  void Broken(StreamProblem problem, std::uint64_t position) override {
    table_.events_.StreamError(table_.Context(connection_, side_), problem, position);
  }

 private:
  ConnectionTable& table_;
  Connection& connection_;
  std::size_t side_;
};

// Leaves out the v6 flag, which can cost a collision but no more: equal keys still hash alike.
std::size_t ConnectionTable::KeyHash::operator()(const Key& key) const {
  std::size_t hash = 0;
  for (const Endpoint* endpoint : {&key.low, &key.high}) {
    for (const std::uint8_t byte : endpoint->address) hash = hash * 131 + byte;
    hash = hash * 65599 + endpoint->port;
  }
  return hash;
}

ConnectionTable::ConnectionTable(CaptureEvents& events, std::span<const std::uint16_t> webSocketPorts)
    : events_(events), ports_(webSocketPorts.begin(), webSocketPorts.end()) {}

// Defined here, where Connection is a complete type that unique_ptr can delete.
ConnectionTable::~ConnectionTable() = default;

bool ConnectionTable::OnPort(const Endpoint& endpoint) const {
  return std::find(ports_.begin(), ports_.end(), endpoint.port) != ports_.end();
}

// What Finish delivers carries the frame and time of the last record, as no newer one exists.
CaptureContext ConnectionTable::Context(const Connection& connection, std::size_t side) const {
  CaptureContext context;
  context.frame = frame_;
  context.seconds = seconds_;
  context.nanoseconds = nanoseconds_;
  context.source = side == 0 ? connection.low : connection.high;
  context.destination = side == 0 ? connection.high : connection.low;
  context.stream = connection.stream;
  context.fromClient = side == connection.client;
  return context;
}

// Returns the segment's connection, made if need be, and sets `side` to the sender's index.
// Between ports 80 and 50000 of one address, port 80 is `low`: a segment from 50000 gets side 1
// and its answer side 0, both under one key.
ConnectionTable::Connection& ConnectionTable::Find(const TcpSegment& segment, std::size_t& side) {
  const bool sourceLow = Before(segment.source, segment.destination);
  side = sourceLow ? 0 : 1;
  const Key key{sourceLow ? segment.source : segment.destination,
                sourceLow ? segment.destination : segment.source};
  // For a new key this adds a null slot, which is filled below before anything else can see it.
  std::unique_ptr<Connection>& slot = connections_[key];
  const bool opening = (segment.flags & (TcpSegment::kSyn | TcpSegment::kAck)) == TcpSegment::kSyn;
  // A new SYN on the ports of a connection that has ended is a new one.
  if (slot && !(opening && slot->ended)) return *slot;
  // Frees an ended connection on the same ports, so no reference to it may be kept from one record
  // to the next.
  slot = std::make_unique<Connection>();
  Connection& connection = *slot;
  connection.stream = streams_++;
  connection.low = key.low;
  connection.high = key.high;
  // The side that sends the SYN is the client; without one, the side that
  // talks to a WebSocket port, else the one seen first.
  bool sourceIsClient = true;
  if ((segment.flags & TcpSegment::kSyn) != 0) {
    // A SYN with an ACK is the server's answer, which makes the receiver the client.
    sourceIsClient = opening;
  } else if (OnPort(segment.source) && !OnPort(segment.destination)) {
    sourceIsClient = false;
  }
  connection.client = sourceIsClient ? side : 1 - side;
  return connection;
}

void ConnectionTable::Record(const CaptureRecord& record) {
  // Counted before parsing, so that records without a TCP segment keep their numbers too.
  ++frame_;
  seconds_ = record.seconds;
  nanoseconds_ = record.nanoseconds;
  const std::optional<TcpSegment> segment = ParseTcpSegment(record.linkType, record.data);
  if (!segment) return;
  std::size_t side = 0;
  Connection& connection = Find(*segment, side);
  Direction from(*this, connection, side);
  connection.directions[side].Segment(*segment, from);
  // An acknowledgement speaks of bytes that the other side sent, so it goes to the opposite
  // direction.
  if ((segment->flags & TcpSegment::kAck) != 0) {
    Direction to(*this, connection, 1 - side);
    connection.directions[1 - side].Acknowledged(segment->acknowledgement, to);
  }
  // One FIN is enough for Find to accept a new SYN on these ports, but the other side may still
  // send, so nothing is released for it alone.
  if ((segment->flags & (TcpSegment::kFin | TcpSegment::kRst)) != 0) connection.ended = true;
  // A connection closed or reset holds nothing more: many connections of a
  // long capture must not keep their buffers and inflaters.
  if ((segment->flags & TcpSegment::kRst) != 0 ||
      (connection.directions[0].ended() && connection.directions[1].ended())) {
    Release(connection);
  }
}

void ConnectionTable::Finish() {
  // The connections are owned by pointer and none is added here, so these plain pointers stay good
  // throughout.
  std::vector<Connection*> open;
  for (auto& [key, connection] : connections_) open.push_back(connection.get());
  // In the order the connections appeared, for output that does not depend
  // on the table's.
  std::sort(open.begin(), open.end(),
            [](const Connection* a, const Connection* b) { return a->stream < b->stream; });
  for (Connection* connection : open) {
    for (std::size_t side = 0; side < 2; ++side) {
      Direction out(*this, *connection, side);
      connection->directions[side].Finish(out);
    }
  }
}

// Frees what the connection buffers but leaves it in the table, so that late segments still find
// it and do not start a new stream number.
void ConnectionTable::Release(Connection& connection) {
  for (std::size_t side = 0; side < 2; ++side) {
    connection.directions[side].Stop();
    connection.readers[side].reset();
    connection.heads[side] = {};
  }
}

void ConnectionTable::Report(Connection& connection, std::size_t side, CaptureReport::Kind kind) {
  CaptureReport report;
  report.kind = kind;
  events_.Report(Context(connection, side), report);
}

void ConnectionTable::OnData(Connection& connection, std::size_t side, Bytes bytes) {
  using Kind = Connection::Kind;
  switch (connection.kind) {
    case Kind::Unknown:
      // A head may be spread over many segments, so its bytes are gathered until there are enough
      // to judge.
      connection.heads[side].append(AsText(bytes));
      Classify(connection, side);
      return;
    case Kind::Handshake:
      connection.heads[side].append(AsText(bytes));
      Handshake(connection, side);
      return;
    case Kind::WebSocket:
      Feed(connection, side, bytes);
      return;
    case Kind::Done:
      return;
  }
}

// The first bytes of a connection tell what it is.
void ConnectionTable::Classify(Connection& connection, std::size_t side) {
  const std::string_view head = connection.heads[side];
  constexpr std::string_view kGet = "GET ";
  // "GE" waits for more, "GX" does not. An empty head waits as well, so head[0] exists from here
  // on.
  if (head.size() < kGet.size() && kGet.starts_with(head)) return;
  // A lone 0x16 has to wait for its second byte, which the TLS test below reads.
  if (head.size() < 2 && head[0] == 0x16) return;
  if (head.starts_with(kGet)) {
    connection.kind = Connection::Kind::Handshake;
    // The side that sends the request is the client, whatever Find assumed from the ports or from
    // who was seen first.
    connection.client = side;
    Handshake(connection, side);
    return;
  }
  // A TLS handshake record: content type 22, then major version 3.
  if (head[0] == 0x16 && head[1] == 0x03) {
    Finished(connection, side, CaptureReport::Kind::Tls);
    return;
  }
  // With no handshake to go by, as when the capture starts in the middle of a connection, only a
  // listed port makes the bytes count as frames.
  if (!OnPort(connection.low) && !OnPort(connection.high)) {
    Finished(connection, side, CaptureReport::Kind::NotWebSocket);
    return;
  }
  CaptureReport report;
  report.kind = CaptureReport::Kind::WebSocket;
  report.byPort = true;
  events_.Report(Context(connection, side), report);
  // No handshake says how messages are compressed: RSV1 means the defaults.
  DeflateSettings deflate;
  deflate.enabled = true;
  // No head comes before the frames, so all that was gathered is read as frames.
  Open(connection, {0, 0}, deflate, deflate);
}

// Runs again whenever either side sends, and returns without a result until both heads are whole.
// The response may be captured before the request is complete, so both are looked at afresh each
// time.
void ConnectionTable::Handshake(Connection& connection, std::size_t side) {
  const std::size_t client = connection.client;
  const std::size_t server = 1 - client;
  const std::optional<std::size_t> request = HttpUpgrade::HeadLength(connection.heads[client]);
  if (!request) {
    // Gives up on a head that does not end, which also bounds the bytes gathered for it.
    if (connection.heads[client].size() > HttpUpgrade::kMaxHead)
      Finished(connection, side, CaptureReport::Kind::NotWebSocket);
    return;
  }
  if (!HttpUpgrade::IsRequest(std::string_view(connection.heads[client]).substr(0, *request))) {
    Finished(connection, client, CaptureReport::Kind::NotWebSocket);
    return;
  }
  const std::optional<std::size_t> response = HttpUpgrade::HeadLength(connection.heads[server]);
  if (!response) {
    if (connection.heads[server].size() > HttpUpgrade::kMaxHead)
      Finished(connection, side, CaptureReport::Kind::NotWebSocket);
    return;
  }
  const HttpUpgrade::Response parsed =
      HttpUpgrade::ParseResponse(std::string_view(connection.heads[server]).substr(0, *response));
  if (!parsed.accepted) {
    Finished(connection, server, CaptureReport::Kind::NotWebSocket);
    return;
  }
  connection.protocol = parsed.protocol;
  connection.extensions = parsed.extensions;
  CaptureReport report;
  report.kind = CaptureReport::Kind::WebSocket;
  report.protocol = connection.protocol;
  report.extensions = connection.extensions;
  events_.Report(Context(connection, server), report);
  std::size_t heads[2];
  heads[client] = *request;
  heads[server] = *response;
  // Settings go by index, not by role: the second argument tells whether that direction is the
  // client's.
  Open(connection, {heads[0], heads[1]}, HttpUpgrade::Deflate(parsed.extensions, client == 0),
       HttpUpgrade::Deflate(parsed.extensions, client == 1));
}

// Frames begin in each direction after `heads` bytes; what has come after
// them is read now, the client's first.
void ConnectionTable::Open(Connection& connection, std::array<std::size_t, 2> heads,
                           const DeflateSettings& low, const DeflateSettings& high) {
  connection.kind = Connection::Kind::WebSocket;
  // The head's length is the stream position of the first frame: after a head of 180 bytes, frames
  // begin at position 180.
  connection.readers[0] = std::make_unique<WebSocketReader>(heads[0], low);
  connection.readers[1] = std::make_unique<WebSocketReader>(heads[1], high);
  for (const std::size_t side : {connection.client, 1 - connection.client}) {
    // Copied out because the head is emptied before its rest is read. The min keeps substr from
    // throwing when fewer bytes are held than the head's length.
    const std::string rest =
        connection.heads[side].substr(std::min(heads[side], connection.heads[side].size()));
    connection.heads[side] = {};
    if (!rest.empty()) Feed(connection, side, AsBytes(rest));
  }
}

void ConnectionTable::Feed(Connection& connection, std::size_t side, Bytes bytes) {
  WebSocketReader* reader = connection.readers[side].get();
  if (reader == nullptr) return;
  Direction out(*this, connection, side);
  // False ends this direction only; the reader can be freed below because its call has returned.
  if (reader->Feed(bytes, out)) return;
  connection.readers[side].reset();
  connection.directions[side].Stop();
}

// A connection that is reported once and read no further.
void ConnectionTable::Finished(Connection& connection, std::size_t side, CaptureReport::Kind kind) {
  // From here on OnData drops the connection's bytes and Lost stays silent. Release then empties
  // the heads, so callers must return at once: the view that Classify holds no longer stands for
  // anything.
  connection.kind = Connection::Kind::Done;
  Report(connection, side, kind);
  Release(connection);
}

}  // namespace wirepeek
