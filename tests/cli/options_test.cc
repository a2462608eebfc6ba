/*
 * Runs ParseOptions on tables of command lines and compares each result with the expected one. A
 * row pairs the arguments with either an Options value, built by chaining calls on Set, or an
 * error made by Error. ExpectParses turns both sides into text through Describe and compares the
 * texts, so a failure prints the compared fields. The tables cover spelling, bundling, repetition,
 * the end of options, errors and conflicts, then the two modes --har and --encode.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wirepeek::testing {
namespace {

using Kind = PacketSource::Kind;
using Parsed = std::variant<Options, UsageError>;

const PacketSource kStdin{Kind::StandardInput, {}};

PacketSource Argument(std::string_view text) { return {Kind::Argument, text}; }
PacketSource File(std::string_view name) { return {Kind::File, name}; }
UsageError Error(std::string_view message) { return {std::string("wirepeek: ").append(message)}; }

// Options built up field by field, for short table rows.
struct Set {
  Options o;
  // Without an argument the source keeps its default value, which rows use where the command line
  // names no packet.
  explicit Set(PacketSource source = {}) { o.source = source; }
  // The comma operator sets the field and then returns *this, so calls can be chained on a
  // temporary: Set(kStdin).Lines().Hex() sets both flags before the row copies the result.
  Set& Help() { return o.help = true, *this; }
  Set& Version() { return o.version = true, *this; }
  Set& Lines() { return o.lines = true, *this; }
  Set& Hex() { return o.hex = true, *this; }
  Set& Raw() { return o.raw = true, *this; }
  Set& Color(ColorMode mode) { return o.color = mode, *this; }
  Set& ExitStatus() { return o.exitStatus = true, *this; }
  Set& Utf8() { return o.utf8 = true, *this; }
  Set& Lf() { return o.lf = true, *this; }
  Set& Json() { return o.json = true, *this; }
  Set& Har() { return o.har = true, *this; }
  Set& Url() { return o.url = true, *this; }
  Set& Encode() { return o.encode = true, *this; }
  // Implicit so that a row can hold a Set where a Parsed is wanted. It returns a copy, so the row
  // does not refer to the temporary Set.
  operator Parsed() const { return o; }  // NOLINT(google-explicit-constructor): table rows
};

// Only the fields written here are compared, so a new option must be added here before rows can
// check it. The "error: " prefix keeps an error from equalling the text of an Options value.
std::string Describe(const Parsed& parsed) {
  std::ostringstream text;
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    text << "error: " << error->message;
    return text.str();
  }
  const auto& o = std::get<Options>(parsed);
  text << "help=" << o.help << " version=" << o.version << " source=" << static_cast<int>(o.source.kind)
       << ":'" << o.source.text << "' lines=" << o.lines << " hex=" << o.hex << " raw=" << o.raw
       << " color=" << static_cast<int>(o.color) << " e=" << o.exitStatus << " utf8=" << o.utf8
       << " lf=" << o.lf << " json=" << o.json << " url=" << o.url << " encode=" << o.encode
       << " har=" << o.har;
  return text.str();
}

struct Row {
  std::vector<std::string_view> args;
  Parsed expected;
};

void ExpectParses(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::ostringstream trace;
    for (const std::string_view arg : row.args) trace << "[" << arg << "] ";
    // The failing line is the same for all rows, so the trace tells which one it was. Brackets
    // make empty arguments and spaces visible: "" prints as [] and " -l" as [ -l].
    SCOPED_TRACE(trace.str());
    EXPECT_EQ(Describe(ParseOptions(row.args)), Describe(row.expected));
  }
}

// Without options the first argument is the packet, whatever it holds, and
// the rest is ignored: the command line of old.
TEST(Options, AnArgumentListThatStartsWithAnOperandIsAPacket) {
  // An empty argument is still a packet, while an empty list is none. " -l" counts as an operand
  // because it starts with a space and not a dash.
  ExpectParses({
      {{}, Set()},
      {{"lAUAAMM="}, Set(Argument("lAUAAMM="))},
      {{""}, Set(Argument(""))},
      {{" -l"}, Set(Argument(" -l"))},
      {{"lAUAAMM=", "--help", "-x", "--foo"}, Set(Argument("lAUAAMM="))},
      {{"QQ", "-"}, Set(Argument("QQ"))},
  });
}

// The word after -i is taken even if it looks like an option, and --input=a=b is split at the
// first "=" only. --color takes a value only through "=", so in "--color never P" the packet is
// "never" and the colour is Always. -l and --raw fall back to standard input when no packet is
// named; --color alone does not.
TEST(Options, EveryOptionInEverySpelling) {
  ExpectParses({
      {{"-h"}, Set().Help()},
      {{"--help"}, Set().Help()},
      {{"-V"}, Set().Version()},
      {{"--version"}, Set().Version()},
      {{"-i", "f"}, Set(File("f"))},
      {{"-if"}, Set(File("f"))},
      {{"--input", "f"}, Set(File("f"))},
      {{"--input=f"}, Set(File("f"))},
      {{"--input=a=b"}, Set(File("a=b"))},
      {{"-i", "-"}, Set(kStdin)},
      {{"--input=-"}, Set(kStdin)},
      {{"-i", "--lines"}, Set(File("--lines"))},
      {{"-l"}, Set(kStdin).Lines()},
      {{"--lines"}, Set(kStdin).Lines()},
      {{"-x", "P"}, Set(Argument("P")).Hex()},
      {{"--hex", "P"}, Set(Argument("P")).Hex()},
      {{"--raw"}, Set(kStdin).Raw()},
      {{"--color=auto", "P"}, Set(Argument("P")).Color(ColorMode::Auto)},
      {{"--color=always", "P"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"--color", "never", "P"}, Set(Argument("never")).Color(ColorMode::Always)},
      {{"--colour=always", "P"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"--colour", "never", "P"}, Set(Argument("never")).Color(ColorMode::Always)},
      {{"--color", "lAUAAMM="}, Set(Argument("lAUAAMM=")).Color(ColorMode::Always)},
      {{"--color"}, Set().Color(ColorMode::Always)},
      {{"--colour", "P"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"-C", "P"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"-M", "P"}, Set(Argument("P")).Color(ColorMode::Never)},
      {{"-e", "P"}, Set(Argument("P")).ExitStatus()},
      {{"--exit-status", "P"}, Set(Argument("P")).ExitStatus()},
      {{"--utf8", "P"}, Set(Argument("P")).Utf8()},
      {{"--lf", "P"}, Set(Argument("P")).Lf()},
      {{"--json", "P"}, Set(Argument("P")).Json()},
  });
}

// Letters are read from left to right until -i, which takes the rest of the word, or the next
// argument if nothing is left. So -lxif sets lines and hex and reads file "f", while -ilx reads a
// file called "lx" and sets neither.
TEST(Options, ShortOptionsBundle) {
  ExpectParses({
      {{"-lx"}, Set(kStdin).Lines().Hex()},
      {{"-lxif"}, Set(File("f")).Lines().Hex()},
      {{"-eli", "log"}, Set(File("log")).Lines().ExitStatus()},
      {{"-Ce", "P"}, Set(Argument("P")).Color(ColorMode::Always).ExitStatus()},
      {{"-ilx"}, Set(File("lx"))},
  });
}

// As in GNU tools, the last colour and the last input given count.
TEST(Options, TheLastValueWins) {
  // The colour options share one setting whatever their spelling, so -M followed by --color=auto
  // ends as Auto. Repeating a flag such as -x changes nothing.
  ExpectParses({
      {{"-C", "-M", "P"}, Set(Argument("P")).Color(ColorMode::Never)},
      {{"-M", "--color=auto", "P"}, Set(Argument("P")).Color(ColorMode::Auto)},
      {{"--color=never", "-C", "P"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"-i", "a", "--input=b"}, Set(File("b"))},
      {{"-i", "a", "-i", "-"}, Set(kStdin)},
      {{"-x", "-x", "--hex", "P"}, Set(Argument("P")).Hex()},
  });
}

// "-" means standard input even after "--", whereas "-l", "-x" or a second "--" in that place is
// packet text. Since options end at the packet, "-l - --raw" does not reach --raw and reports no
// conflict.
TEST(Options, PacketOperands) {
  ExpectParses({
      {{"-"}, Set(kStdin)},
      {{"-x", "-"}, Set(kStdin).Hex()},
      {{"-l", "-"}, Set(kStdin).Lines()},
      {{"--raw", "-"}, Set(kStdin).Raw()},
      {{"--"}, Set()},
      {{"--", "-l"}, Set(Argument("-l"))},
      {{"--", "--"}, Set(Argument("--"))},
      {{"--", "-"}, Set(kStdin)},
      {{"-x", "--", "-x"}, Set(Argument("-x")).Hex()},
      // Options end at the packet.
      {{"-x", "P", "-C"}, Set(Argument("P")).Hex()},
      {{"-C", "P", "--foo"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"-l", "-", "--raw"}, Set(kStdin).Lines()},
      // Options that do not say where the packet is leave the usage line.
      {{"-C"}, Set().Color(ColorMode::Always)},
      {{"-x", "-e"}, Set().Hex().ExitStatus()},
  });
}

// Help and version act where they stand, as in getopt_long loops.
TEST(Options, HelpAndVersionStopTheParse) {
  // What came before is dropped: "--raw -l --version" expects version alone, with neither flag set
  // and no conflict reported. An error that stands earlier still wins, as in "--foo --help".
  ExpectParses({
      {{"--help", "--foo"}, Set().Help()},
      {{"-lh", "--raw"}, Set().Help()},
      {{"-V", "--help"}, Set().Version()},
      {{"-hV"}, Set().Help()},
      {{"--raw", "-l", "--version"}, Set().Version()},
      {{"--foo", "--help"}, Error("unrecognized option '--foo'")},
  });
}

// An empty value counts as a value: --raw= is refused for having one, and --color= is refused
// although plain --color means Always. Names are case-sensitive, so --Help is unknown.
TEST(Options, UsageErrors) {
  ExpectParses({
      {{"--foo"}, Error("unrecognized option '--foo'")},
      {{"--foo=bar"}, Error("unrecognized option '--foo=bar'")},
      {{"--Help"}, Error("unrecognized option '--Help'")},
      {{"---help"}, Error("unrecognized option '---help'")},
      {{"--="}, Error("unrecognized option '--='")},
      {{"-q"}, Error("invalid option -- 'q'")},
      {{"-lq"}, Error("invalid option -- 'q'")},
      {{"-c"}, Error("invalid option -- 'c'")},
      {{"-i"}, Error("option requires an argument -- 'i'")},
      {{"-li"}, Error("option requires an argument -- 'i'")},
      {{"--input"}, Error("option '--input' requires an argument")},
      {{"--color=sometimes", "P"}, Error("invalid argument 'sometimes' for '--color'")},
      {{"--color="}, Error("invalid argument '' for '--color'")},
      {{"--color=Always"}, Error("invalid argument 'Always' for '--color'")},
      {{"--help=me"}, Error("option '--help' doesn't allow an argument")},
      {{"--lines=1"}, Error("option '--lines' doesn't allow an argument")},
      {{"--raw="}, Error("option '--raw' doesn't allow an argument")},
  });
}

// As getopt_long takes them: any start of one long name, the name in full
// in messages; a start of several is an error that lists them.
TEST(Options, LongNamesMayBeCut) {
  // --co fits both --color and --colour, but these are one option, so it is not ambiguous. An
  // ambiguous start is quoted as typed, "=1" included, while --jso=1 is reported under the full
  // name --json.
  ExpectParses({
      {{"--jso", "P"}, Set(Argument("P")).Json()},
      {{"--j", "P"}, Set(Argument("P")).Json()},
      {{"--hel"}, Set().Help()},
      {{"--inp", "f"}, Set(File("f"))},
      {{"--inp=f"}, Set(File("f"))},
      {{"--ex", "P"}, Set(Argument("P")).ExitStatus()},
      {{"--e"}, Error("option '--e' is ambiguous; possibilities: '--exit-status' '--encode' '--errors'")},
      {{"--col=never", "P"}, Set(Argument("P")).Color(ColorMode::Never)},
      {{"--co", "P"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"--colo", "P"}, Set(Argument("P")).Color(ColorMode::Always)},
      {{"--ur", "P"}, Set(Argument("P")).Url()},
      {{"--lf", "P"}, Set(Argument("P")).Lf()},
      {{"--lin"}, Set(kStdin).Lines()},
      {{"--h"}, Error("option '--h' is ambiguous; possibilities: '--help' '--hex' '--har'")},
      {{"--l"}, Error("option '--l' is ambiguous; possibilities: '--lines' '--lf'")},
      {{"--u=1"}, Error("option '--u=1' is ambiguous; possibilities: '--utf8' '--url'")},
      {{"--jso=1"}, Error("option '--json' doesn't allow an argument")},
      {{"--inp"}, Error("option '--input' requires an argument")},
      {{"--col=x"}, Error("invalid argument 'x' for '--color'")},
      {{"--jsonx"}, Error("unrecognized option '--jsonx'")},
  });
}

// The wording does not depend on the order of the arguments: both orders of --raw and -l name
// --raw first. An operand after "-i f" is extra even when it is "-". -l and --raw need a stream,
// so a word after them is refused and not taken for a file name.
TEST(Options, Conflicts) {
  ExpectParses({
      {{"--raw", "-l"}, Error("options '--raw' and '--lines' cannot be combined")},
      {{"-l", "--raw", "-i", "f"}, Error("options '--raw' and '--lines' cannot be combined")},
      {{"--raw", "-x"}, Error("options '--raw' and '--hex' cannot be combined")},
      {{"--url", "-x", "P"}, Error("options '--url' and '--hex' cannot be combined")},
      {{"--raw", "--url"}, Error("options '--url' and '--raw' cannot be combined")},
      {{"--url", "--encode"}, Error("options '--url' and '--encode' cannot be combined")},
      {{"--url", "--pcap=f"}, Error("options '--pcap' and '--url' cannot be combined")},
      {{"-x", "--raw", "-"}, Error("options '--raw' and '--hex' cannot be combined")},
      {{"-i", "f", "P"}, Error("extra operand 'P'")},
      {{"-i", "f", "-"}, Error("extra operand '-'")},
      {{"-i", "f", "--", "-x"}, Error("extra operand '-x'")},
      {{"-l", "log"}, Error("option '--lines' reads standard input or '-i FILE', not the argument 'log'")},
      {{"--raw", "f.bin"},
       Error("option '--raw' reads standard input or '-i FILE', not the argument 'f.bin'")},
  });
}

// --har names its own input and takes no packet text, nor options that
// say what the packet text is.
TEST(Options, HarExport) {
  // --har fills the same source field as -i, with "-" for standard input, and the last --har
  // counts. Combining it with -i is an error and not an override, whichever file is named.
  ExpectParses({
      {{"--har", "x.har"}, Set(File("x.har")).Har()},
      {{"--har=-"}, Set(kStdin).Har()},
      {{"--ha=x"}, Set(File("x")).Har()},
      {{"--json", "--har", "-", "-e"}, Set(kStdin).Har().Json().ExitStatus()},
      {{"--har", "a", "--har", "b"}, Set(File("b")).Har()},
      {{"--har"}, Error("option '--har' requires an argument")},
      {{"--har", "x", "P"}, Error("extra operand 'P'")},
      {{"--har", "x", "-"}, Error("extra operand '-'")},
      {{"-l", "--har", "x"}, Error("options '--har' and '--lines' cannot be combined")},
      {{"--har", "x", "--raw"}, Error("options '--har' and '--raw' cannot be combined")},
      {{"-x", "--har", "x"}, Error("options '--har' and '--hex' cannot be combined")},
      {{"-i", "f", "--har", "x"}, Error("options '--har' and '--input' cannot be combined")},
      {{"--encode", "--har", "x"}, Error("options '--har' and '--encode' cannot be combined")},
      {{"--pcap", "c.pcap", "--har", "x"}, Error("options '--har' and '--pcap' cannot be combined")},
      {{"--ws-port", "8080", "--har", "x"}, Error("option '--ws-port' needs '--pcap'")},
  });
}

// --encode reads JSON Lines from a stream, and writes packets in the
// forms that -x and --raw name.
TEST(Options, Encode) {
  // -x needs no packet operand here, because --encode by itself already selects standard input.
  // --raw and -l still exclude each other under --encode.
  ExpectParses({
      {{"--encode"}, Set(kStdin).Encode()},
      {{"--encode", "-"}, Set(kStdin).Encode()},
      {{"--encode", "-i", "log.json"}, Set(File("log.json")).Encode()},
      {{"--encode", "-l", "-x"}, Set(kStdin).Encode().Lines().Hex()},
      {{"--encode", "--raw"}, Set(kStdin).Encode().Raw()},
      {{"--encode", "P"}, Error("option '--encode' reads standard input or '-i FILE', not the argument 'P'")},
      {{"--encode", "--json"}, Error("options '--encode' and '--json' cannot be combined")},
      {{"--encode", "--raw", "-l"}, Error("options '--raw' and '--lines' cannot be combined")},
      {{"--encode=yes"}, Error("option '--encode' doesn't allow an argument")},
  });
}

}  // namespace
}  // namespace wirepeek::testing
