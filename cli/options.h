#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "walk/selection.h"

namespace wirepeek {

enum class ColorMode { Auto, Always, Never };
// --stats: none, a table (aligned on a terminal), TAB-separated; with
// --json, JSON Lines.
enum class StatsMode { None, Table, Tsv };

// Where the packet text, or the log of packets, comes from.
struct PacketSource {
  enum class Kind {
    None,           // no packet: the usage line
    Argument,       // `text` is the packet text itself
    StandardInput,  // "-", `-i -`, or -l / --raw without a packet
    File,           // `text` is the file name
  };
  Kind kind = Kind::None;
  std::string_view text;

  friend bool operator==(const PacketSource&, const PacketSource&) = default;
};

// The command line. Views point into the argument list it was parsed from.
struct Options {
  bool help = false;     // -h, --help: everything else is left unparsed
  bool version = false;  // -V, --version: likewise
  PacketSource source;
  bool lines = false;  // -l: one packet per line
  bool hex = false;    // -x: hexadecimal text instead of Base64
  bool raw = false;    // --raw: the input is the frame's bytes
  ColorMode color = ColorMode::Auto;
  bool exitStatus = false;  // -e
  bool utf8 = false;        // --utf8: strings and keys shown as UTF-8
  bool lf = false;          // --lf: LF line ends
  bool json = false;        // --json: JSON Lines
  // --topic, --kind, --type, --errors: the messages that print.
  Selection selection;
  StatsMode stats = StatsMode::None;  // --stats[=tsv]
  bool csv = false;                   // --csv: a record per scalar value
  // --merge-stats[=tsv] FILE...: the statistics of --stats --json runs
  // merged; no FILE is standard input. Sets `stats` to the form.
  bool mergeStats = false;
  std::size_t field = 0;  // --field=N: field N of each line is the packet (implies -l)
  std::vector<std::string_view> mergeFiles;
  bool har = false;  // --har FILE: the WebSocket messages of a HAR export, from `source`
  bool url = false;  // --url: URL-safe Base64, padding optional
  // --pcap=FILE: `source` is a capture file of WebSocket traffic, whose
  // binary messages are the packets; --ws-port=PORT, repeatable, names
  // ports whose connections are WebSocket from their first byte.
  bool capture = false;
  std::vector<std::uint16_t> webSocketPorts;
  bool encode = false;  // --encode: JSON Lines back to packets

  friend bool operator==(const Options&, const Options&) = default;
};

// A wrong command line: `message` is the line for standard error, without
// its line end, such as "wirepeek: unrecognized option '--foo'".
struct UsageError {
  std::string message;

  friend bool operator==(const UsageError&, const UsageError&) = default;
};

// Parses the argument list without the program name, the way GNU getopt_long
// does with POSIXLY_CORRECT: options stop at the first operand or at "--";
// short options may be bundled ("-lx", "-iFILE"); a long name may be cut to
// any start that names one option ("--jso"). A value option given twice keeps its last
// value. -h and -V take effect where they stand, so that nothing after them
// can fail. The first operand is the packet ("-": standard input) and later
// ones are ignored; an argument list that starts with an operand is a packet
// and nothing else.
std::variant<Options, UsageError> ParseOptions(std::span<const std::string_view> args);

}  // namespace wirepeek
