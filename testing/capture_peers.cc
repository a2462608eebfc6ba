/*
 * Breaks the printed text of a capture run into packets, reports, errors and stray lines, and
 * collects comparable texts from a sender's JSON log, from a separate decoding run and from
 * tshark. Nearly all of it rests on one splitter that keeps empty pieces, so code that splits
 * output has to deal with the empty piece after a final line end. The texts of a sender's log have
 * the form that the decoding run takes as input. Nothing is kept between calls.
 */
#include "testing/capture_peers.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "testing/child_process.h"

namespace wirepeek::testing {

namespace {

// Keeps empty pieces: "a,,b" by "," gives "a", "" and "b", and an empty text gives one empty
// piece. `by` must not be empty, since the search would then match at 0 for ever without moving
// on.
std::vector<std::string> Split(std::string_view text, std::string_view by) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t at = text.find(by);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + by.size());
  }
}

bool IsCaptureError(std::string_view line) {
  constexpr std::array<std::string_view, 5> kPrefixes = {
      "Error: Bytes lost in stream ", "Error: Malformed WebSocket frame in stream ",
      "Error: Compressed message does not inflate in stream ", "Error: Message too large in stream ",
      "Error: Capture file "};
  // Only these beginnings count, so another line starting with "Error: " inside a packet stays
  // part of that packet's text.
  return std::ranges::any_of(kPrefixes, [line](std::string_view prefix) { return line.starts_with(prefix); });
}

// "==> frame 12, TIME, SRC -> DST, stream 0, client to server <=="
bool ParseSeparator(std::string_view line, CapturePacket& packet) {
  if (!line.starts_with("==> frame ") || !line.ends_with(" <==")) return false;
  line.remove_prefix(4);
  line.remove_suffix(4);
  const std::vector<std::string> fields = Split(line, ", ");
  if (fields.size() != 5) return false;
  const std::vector<std::string> ends = Split(fields[2], " -> ");
  if (ends.size() != 2 || !fields[0].starts_with("frame ") || !fields[3].starts_with("stream ")) return false;
  packet.frame = std::stoull(fields[0].substr(6));
  packet.time = fields[1];
  packet.source = ends[0];
  packet.destination = ends[1];
  packet.stream = std::stoull(fields[3].substr(7));
  packet.fromClient = fields[4] == "client to server";
  // The packet is already filled in when an unknown direction makes this false, so a caller may
  // use it only after true.
  return fields[4] == "client to server" || fields[4] == "server to client";
}

}  // namespace

CaptureOutput ParseCaptureOutput(const std::string& output) {
  CaptureOutput parsed;
  bool inPacket = false;
  std::vector<std::string> lines = Split(output, "\n");
  // Output ending in a line end splits into one extra empty piece. Just that one goes, so a blank
  // last line that was really printed is kept.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (const std::string& line : lines) {
    CapturePacket packet;
    if (ParseSeparator(line, packet)) {
      parsed.packets.push_back(packet);
      inPacket = true;
    } else if (line.starts_with("# ")) {
      parsed.reports.push_back(line);
      // A report or error ends the packet: text after it counts as stray until the next separator.
      inPacket = false;
    } else if (IsCaptureError(line)) {
      parsed.errors.push_back(line);
      inPacket = false;
    } else if (inPacket) {
      parsed.packets.back().text += line + "\n";
    } else {
      parsed.stray.push_back(line);
    }
  }
  return parsed;
}

std::map<Direction, std::vector<std::string>> ReadSenderLog(const std::string& path) {
  std::map<Direction, std::vector<std::string>> log;
  simdjson::dom::parser parser;
  simdjson::dom::document_stream entries;
  if (parser.load_many(path).get(entries) != simdjson::SUCCESS) return log;
  for (const simdjson::dom::element entry : entries) {
    std::uint64_t stream = 0;
    std::string_view from;
    std::string_view text;
    if (entry["stream"].get(stream) != simdjson::SUCCESS || entry["from"].get(from) != simdjson::SUCCESS ||
        entry["base64"].get(text) != simdjson::SUCCESS) {
      continue;
    }
    // Any sender but "client" counts as the server. The text is copied because the view points
    // into the parser's memory, which the next entry reuses.
    log[{stream, from == "client"}].emplace_back(text);
  }
  return log;
}

std::vector<std::string> DecodeEach(const std::vector<std::string>& texts, bool hex) {
  std::string input;
  std::vector<std::size_t> lineOf;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    input += text + "\n";
    lineOf.push_back(lineOf.size() + 1);
  }
  std::vector<std::string> arguments = {"-l", "--lf", "--color=never"};
  if (hex) arguments.emplace_back("-x");
  const ChildResult result = RunChild({.arguments = arguments, .input = input});
  // Each packet's text follows the line naming its line number.
  std::map<std::size_t, std::string> byLine;
  std::size_t current = 0;
  for (const std::string& line : Split(result.output, "\n")) {
    if (line.starts_with("==> line ") && line.ends_with(" <==")) {
      current = std::stoul(line.substr(9));
      byLine[current];
    } else if (current != 0) {
      byLine[current] += line + "\n";
    }
  }
  if (!byLine.empty()) {
    // The last line's text ended with the output's final line end.
    std::string& last = byLine.rbegin()->second;
    // Splitting left an empty piece at the end, which the loop turned into one more "\n": "x\n"
    // had become "x\n\n".
    if (last.ends_with("\n")) last.pop_back();
  }
  std::vector<std::string> decoded;
  decoded.reserve(texts.size());
  std::size_t next = 1;
  for (const std::string& text : texts) {
    decoded.push_back(text.empty() ? std::string() : byLine[next++]);
  }
  return decoded;
}

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  // The exit status is not passed on, so a command that cannot run looks like one that prints
  // nothing.
  if (pipe == nullptr) return output;
  std::array<char, 65536> chunk{};
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
    output.append(chunk.data(), got);
  ::pclose(pipe);
  return output;
}

std::vector<std::vector<std::string>> TsharkFields(const std::string& capture, const std::string& options,
                                                   const std::vector<std::string>& fields) {
  // The path stands in single quotes and must contain none; options and field names reach the
  // shell as given.
  std::string command = "tshark -n -r '" + capture + "' " + options + " -T fields -E separator=/t";
  for (const std::string& field : fields) command += " -e " + field;
  std::vector<std::string> lines = Split(Shell(command), "\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size());
  // Empty cells are kept, so a cell's index in a row matches its field's index in `fields`.
  for (const std::string& line : lines) rows.push_back(Split(line, "\t"));
  return rows;
}

}  // namespace wirepeek::testing
