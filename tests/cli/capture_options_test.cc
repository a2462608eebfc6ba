// --pcap and --ws-port on the command line.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/options.h"

namespace wirepeek::testing {
namespace {

using Kind = PacketSource::Kind;

// One accepted command line and the settings it must give. json defaults to false so that rows can
// leave it out.
struct Row {
  std::vector<std::string_view> args;
  PacketSource source;
  std::vector<std::uint16_t> ports;
  bool json = false;
};

// Values are given both as a separate word and after "=", and "-" stands for standard input with
// no name kept. Ports add up in the order given and do not replace one another: --ws-port=8080 and
// then --ws-port 443 give {8080, 443}. The values 1 and 65535 are the ends of the accepted range.
TEST(CaptureOptions, NameTheCaptureAndThePorts) {
  const std::vector<Row> rows = {
      {{"--pcap", "a.pcap"}, {Kind::File, "a.pcap"}, {}},
      {{"--pcap=a.pcapng"}, {Kind::File, "a.pcapng"}, {}},
      {{"--pcap", "-"}, {Kind::StandardInput, {}}, {}},
      {{"--pcap=-", "--ws-port=8080", "--ws-port", "443"}, {Kind::StandardInput, {}}, {8080, 443}},
      {{"--ws-port=1", "--json", "--pcap", "x", "--ws-port=65535"}, {Kind::File, "x"}, {1, 65535}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.args.front()));
    const auto parsed = ParseOptions(row.args);
    // This check is fatal because std::get<Options> below would throw on an error. The text after
    // << is built only on failure, when parsed holds the UsageError it reads.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    const Options& options = std::get<Options>(parsed);
    EXPECT_TRUE(options.capture);
    EXPECT_EQ(options.source, row.source);
    EXPECT_EQ(options.webSocketPorts, row.ports);
    EXPECT_EQ(options.json, row.json);
  }
}

// The conflict messages name --pcap first and use long names whatever was typed, so "-x --pcap a"
// reports '--pcap' and '--hex'. Ports just outside the range, 0 and 65536, are refused, as are
// trailing letters and an empty value.
TEST(CaptureOptions, RefuseWhatACaptureCannotBeReadWith) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> rows = {
      {{"--pcap", "a", "-l"}, "wirepeek: options '--pcap' and '--lines' cannot be combined"},
      {{"-x", "--pcap", "a"}, "wirepeek: options '--pcap' and '--hex' cannot be combined"},
      {{"--raw", "--pcap=a"}, "wirepeek: options '--pcap' and '--raw' cannot be combined"},
      {{"-i", "b", "--pcap=a"}, "wirepeek: options '--pcap' and '--input' cannot be combined"},
      {{"--encode", "--pcap=a"}, "wirepeek: options '--pcap' and '--encode' cannot be combined"},
      {{"--pcap=a", "packet"}, "wirepeek: extra operand 'packet'"},
      {{"--ws-port=8080", "lAUAAMM="}, "wirepeek: option '--ws-port' needs '--pcap'"},
      {{"--pcap=a", "--ws-port=0"}, "wirepeek: invalid argument '0' for '--ws-port'"},
      {{"--pcap=a", "--ws-port=65536"}, "wirepeek: invalid argument '65536' for '--ws-port'"},
      {{"--pcap=a", "--ws-port=80x"}, "wirepeek: invalid argument '80x' for '--ws-port'"},
      {{"--pcap=a", "--ws-port="}, "wirepeek: invalid argument '' for '--ws-port'"},
      {{"--pcap"}, "wirepeek: option '--pcap' requires an argument"},
  };
  for (const auto& [args, message] : rows) {
    SCOPED_TRACE(message);
    const auto parsed = ParseOptions(args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, message);
  }
}

}  // namespace
}  // namespace wirepeek::testing
