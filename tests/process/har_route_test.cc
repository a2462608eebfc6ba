// The real program on HAR exports that headless Chromium recorded against a
// local WebSocket server (tools/make-har-fixtures.py): every message it
// decodes is checked against the server's own log of what went over the
// connection, and a broken export ends as an input error after the messages
// read before the fault.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

const std::string kFixtures = WIREPEEK_HAR_FIXTURES;
// Built from kFixtures, so it must stay below it: constants of one source file that need run-time
// construction are initialised in the order they are written.
const std::string kHar = kFixtures + "/browser.har";

// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string and no error, which is why the JSON test also demands that at least one message matched.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Splits at LF and drops it. "a\n\nb" gives "a", "" and "b", and a final LF adds no empty line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // Without the test for npos, end + 1 would wrap round to 0 on a last line that has no LF,
    // nothing would be removed and the loop would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// One message as the server logged it.
struct Logged {
  std::string url;
  // Together with the URL this identifies a message, so the log must not use the same pair twice.
  std::uint64_t index;
  std::string from;
  // Seconds since 1970, the unit SecondsOf returns.
  double time;
  // WebSocket's frame type: 2 is a binary message, the one kind the program is expected to print.
  std::int64_t opcode;
  // For a binary message, the packet text in the form the program takes as an argument.
  std::string data;
  // Set when the log entry has a "messages" array. False means the packet should end as one error
  // object, which an empty list alone could not tell.
  bool hasMessages;
  // Each packed message as [topic, timestamp, code, value], minified.
  std::vector<std::vector<std::string>> messages;
};

// Keeps the order of the log's lines, on which the text test depends: it consumes the program's
// output entry by entry.
std::vector<Logged> ServerLog() {
  std::vector<Logged> log;
  simdjson::dom::parser parser;
  for (const std::string& line : Lines(ReadFile(kFixtures + "/server-log.jsonl"))) {
    // The element is a view into the parser and is lost at the next parse, so the strings are
    // copied out before the loop goes on.
    const simdjson::dom::element entry = parser.parse(simdjson::padded_string(line));
    // These conversions throw when a field is absent or of another type, so a malformed log stops
    // the test. Only "messages" may be missing, and it is therefore read through an error code
    // below.
    Logged logged{std::string(std::string_view(entry["url"])),
                  std::uint64_t(entry["index"]),
                  std::string(std::string_view(entry["from"])),
                  double(entry["time"]),
                  std::int64_t(entry["opcode"]),
                  std::string(std::string_view(entry["data"])),
                  false,
                  {}};
    simdjson::dom::array messages;
    if (entry["messages"].get(messages) == simdjson::SUCCESS) {
      logged.hasMessages = true;
      for (const simdjson::dom::element message : messages) {
        // Positions matter: the JSON test compares fields 0 to 3 with topic, ticks, code and
        // value.
        std::vector<std::string> fields;
        for (const simdjson::dom::element field : message.get_array())
          fields.push_back(simdjson::minify(field));
        logged.messages.push_back(fields);
      }
    }
    log.push_back(logged);
  }
  return log;
}

// Seconds since 1970 of "yyyy-MM-ddTHH:mm:ss.ffffffZ", or with `text`
// "yyyy-MM-dd HH:mm:ss.ffffff UTC".
double SecondsOf(std::string_view time, bool text = false) {
  // Zeroed first, because get_time fills in only the fields its format names. timegm then reads
  // the result as UTC, whatever the machine's time zone.
  std::tm parts{};
  std::istringstream in{std::string(time)};
  in >> std::get_time(&parts, text ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%dT%H:%M:%S");
  EXPECT_FALSE(in.fail()) << time;
  // Both forms have 19 characters up to the seconds and 7 for the fraction; " UTC" adds 4 to make
  // 30, "Z" adds 1 to make 27.
  EXPECT_EQ(time.size(), text ? 30U : 27U) << time;
  EXPECT_TRUE(time.ends_with(text ? " UTC" : "Z")) << time;
  // Characters 19 to 25 are the point and six digits, which get_time leaves unread:
  // "1970-01-01T00:00:01.500000Z" gives 1 + 0.5. A text shorter than 19 characters makes substr
  // throw, since the checks above do not stop the function.
  return static_cast<double>(::timegm(&parts)) + std::stod(std::string(time.substr(19, 7)));
}

// The browser stamps a message when it sends or receives it, the server when
// it does: the two clocks are one, and the moments a few milliseconds apart.
constexpr double kClockSlack = 1.0;

using Key = std::pair<std::string, std::uint64_t>;

// Groups the printed objects by message, walks the server's log to look each one up, and finally
// compares counts so that surplus objects are noticed as well.
TEST(HarRoute, EveryDecodedMessageIsTheServersInJson) {
  const ChildResult run = RunChild({.arguments = {"--json", "--har", kHar}});
  ASSERT_EQ(run.ended, "exit 0") << run.errors;
  EXPECT_EQ(run.errors, "");
  // Each object, minified, by the message it was printed for.
  std::map<Key, std::vector<std::string>> objects;
  simdjson::dom::parser parser;
  for (const std::string& line : Lines(run.output)) {
    const simdjson::dom::element object = parser.parse(simdjson::padded_string(line));
    // The origin comes first, in every object.
    ASSERT_TRUE(line.starts_with(R"({"time":")")) << line;
    const Key key{std::string(std::string_view(object["url"])), std::uint64_t(object["index"])};
    // A packet of several messages prints several objects under one key. They are stored in
    // printed order, which is the order in which they are later paired with the logged messages,
    // and as text, because the next parse would invalidate the element.
    objects[key].push_back(simdjson::minify(object));
  }
  std::size_t matched = 0;
  for (const Logged& logged : ServerLog()) {
    const Key key{logged.url, logged.index};
    SCOPED_TRACE(logged.url + " #" + std::to_string(logged.index));
    const auto found = objects.find(key);
    if (logged.opcode != 2 || logged.data.empty()) {
      EXPECT_EQ(found, objects.end()) << "printed for a text or empty message";
      continue;
    }
    // Has to stop the test, since the next line reads through the iterator.
    ASSERT_NE(found, objects.end());
    const std::vector<std::string>& printed = found->second;
    matched += printed.size();
    // A packet that is no run of 4-element messages is one error object.
    ASSERT_EQ(printed.size(), logged.hasMessages ? logged.messages.size() : 1);
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const simdjson::padded_string text(printed[i]);
      const simdjson::dom::element object = parser.parse(text);
      EXPECT_EQ(std::string_view(object["from"]), logged.from);
      EXPECT_NEAR(SecondsOf(std::string_view(object["time"])), logged.time, kClockSlack);
      // An error object has no topic or value to compare, so its kind, sender and time are what
      // can be checked.
      if (!logged.hasMessages) {
        EXPECT_EQ(std::string_view(object["kind"]), "error");
        continue;
      }
      const std::vector<std::string>& message = logged.messages[i];
      // Both sides went through simdjson's minify, so numbers, strings and nested arrays compare
      // as plain text, without a case for each type.
      EXPECT_EQ(simdjson::minify(object["topic"]), message[0]);
      EXPECT_EQ(simdjson::minify(object["ticks"]), message[1]);
      EXPECT_EQ(simdjson::minify(object["code"]), message[2]);
      EXPECT_EQ(simdjson::minify(object["value"]), message[3]);
    }
  }
  // The loop above visits logged messages only, so an object under an unknown URL or index would
  // go unseen. With 12 objects printed and 11 matched, the difference shows here.
  std::size_t total = 0;
  for (const auto& [key, printed] : objects) total += printed.size();
  EXPECT_EQ(matched, total) << "objects for messages the server never sent or received";
  // An empty log and an empty output would otherwise agree with each other and pass.
  EXPECT_GT(matched, 0U);
}

// Separator and all, the text output is what the argument route prints for
// each binary message's bytes as the server logged them.
TEST(HarRoute, TextIsEachLoggedPacketAfterItsSeparator) {
  // Peels the output from the front: for each logged binary message it builds the block it
  // expects, compares it with the start of the rest and removes that many characters.
  const ChildResult run = RunChild({.arguments = {"--lf", "--har", kHar}});
  ASSERT_EQ(run.ended, "exit 0") << run.errors;
  std::string expected;
  std::string_view rest = run.output;
  for (const Logged& logged : ServerLog()) {
    if (logged.opcode != 2) continue;
    SCOPED_TRACE(logged.url + " #" + std::to_string(logged.index));
    // The time is the browser's, close to the server's.
    ASSERT_TRUE(rest.starts_with("==> ")) << rest.substr(0, 80);
    // The 30 characters after "==> " are the time. It is checked against the log within the slack
    // and then reused in the expected separator, so the remainder of the line can be compared
    // exactly.
    const std::string_view time = rest.substr(4, 30);
    EXPECT_NEAR(SecondsOf(time, true), logged.time, kClockSlack);
    const std::string separator = "==> " + std::string(time) +
                                  (logged.from == "page" ? ", page to server, " : ", server to page, ") +
                                  logged.url + ", message " + std::to_string(logged.index) + " <==\n";
    const ChildResult alone = RunChild({.arguments = {"--lf", logged.data}});
    const std::string block = separator + alone.output;
    EXPECT_EQ(rest.substr(0, block.size()), block);
    // After a mismatch the block may be longer than what is left, and remove_prefix beyond the end
    // is undefined; the smaller size keeps the failure an ordinary one.
    rest.remove_prefix(std::min(block.size(), rest.size()));
  }
  EXPECT_EQ(rest, "");
}

// On a terminal the separator is dark grey, as -l's is.
TEST(HarRoute, SeparatorIsColouredAsTheLineSeparator) {
  const ChildResult har = RunChild({.arguments = {"-C", "--har", kHar}});
  const ChildResult lines = RunChild({.arguments = {"-C", "-l"}, .input = "lAUAAMM=\n"});
  const std::string_view lineSeparator = "==> line";
  // Whatever stands before the first -l separator is its colour sequence. The test borrows it as
  // it is, so it holds for whichever colour the separators share; "20" is the start of the year.
  const std::size_t colour = lines.output.find(lineSeparator);
  ASSERT_NE(colour, std::string::npos);
  EXPECT_TRUE(har.output.starts_with(lines.output.substr(0, colour) + "==> 20")) << har.output.substr(0, 40);
}

// One run of the program on a damaged or odd export, with everything it should print.
struct Broken {
  std::string name;
  std::string text;  // the file, or standard input
  // Chooses "-" and feeds the text as input; the file is written in either case but then not
  // named.
  bool standardInput;
  // Placed between --lf and --har on the command line.
  std::vector<std::string> options;
  std::string ended;
  std::string errors;  // "FILE" stands for the file's name
  std::string output;
};

TEST(HarRoute, BrokenExportsAndMessages) {
  const std::string message = R"({"type":"send","time":1,"opcode":2,"data":"lAUAAMM="})";
  // Stops inside the message array, so a case can append messages and either close it with "]}]}}"
  // or leave it broken. The expected byte offsets are sums over this length: after head, message
  // and ",{" the text ends at their sizes plus 2, where the parser misses a name.
  const std::string head = R"({"log":{"entries":[{"request":{"url":"u"},"_webSocketMessages":[)";
  // What the intact message prints. Cases that break after it still expect this text, which shows
  // that messages are output before the fault is reached.
  const std::string good =
      "==> 1970-01-01 00:00:01.000000 UTC, page to server, u, message 0 <==\n"
      "Packet update '5' at 00:00:00:\nTopic set to: True\n";
  const std::vector<Broken> cases = {
      {"TruncatedAfterAMessage",
       head + message + ",{",
       false,
       {},
       "exit 2",
       "wirepeek: FILE: not JSON: Missing a name for object member at byte offset " +
           std::to_string(head.size() + message.size() + 2) + "\n",
       good},
      {"NotAHarOnStandardInput",
       "[]",
       true,
       {},
       "exit 2",
       "wirepeek: standard input: not a HAR: the top level is not an object\n",
       ""},
      {"InvalidUtf8",
       head + message + ",\"\xFF\"]}]}}",
       false,
       {},
       "exit 2",
       "wirepeek: FILE: not JSON: Invalid UTF-8 or a lone surrogate in the string at byte offset " +
           std::to_string(head.size() + message.size() + 1) + "\n",
       good},
      {"BrokenMessageGoesOn",
       head + R"({"type":"send","time":1,"opcode":2},{"type":"send","time":1,"opcode":2,"data":"l!"},)" +
           message + "]}]}}",
       false,
       {},
       "exit 0",
       "",
       "==> 1970-01-01 00:00:01.000000 UTC, page to server, u, message 0 <==\nError: HAR message has no "
       "'data'\n"
       "==> 1970-01-01 00:00:01.000000 UTC, page to server, u, message 1 <==\nError: Base64 decode returned "
       "InvalidData\n"
       "==> 1970-01-01 00:00:01.000000 UTC, page to server, u, message 2 <==\nPacket update '5' at "
       "00:00:00:\nTopic set to: "
       "True\n"},
      {"ExitStatusCountsBrokenMessages",
       head + R"({"type":"send","time":1,"opcode":2}]}]}})",
       false,
       {"-e"},
       "exit 3",
       "",
       "==> 1970-01-01 00:00:01.000000 UTC, page to server, u, message 0 <==\nError: HAR message has no "
       "'data'\n"},
      // Error and status objects carry the message's origin too; what the
      // export lacked is null.
      {"JsonObjectsOfBrokenMessages",
       head +
           R"({"type":"receive","opcode":2,"data":""},{"type":"send","time":1,"opcode":2,"data":"l!"}]}]}})",
       false,
       {"--json"},
       "exit 0",
       "",
       R"({"time":null,"from":"server","url":"u","index":0,"kind":"error","message":"HAR message has no 'time'"})"
       "\n"
       R"({"time":"1970-01-01T00:00:01.000000Z","from":"page","url":"u","index":1,"kind":"error",)"
       R"("message":"Base64 decode returned InvalidData"})"
       "\n"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that each case has its own directory, which lasts until its run
    // has ended.
    const TempDir dir;
    const std::string path = dir.Write("export.har", c.text);
    ChildOptions options;
    options.arguments = {"--lf"};
    options.arguments.insert(options.arguments.end(), c.options.begin(), c.options.end());
    options.arguments.emplace_back("--har");
    options.arguments.push_back(c.standardInput ? "-" : path);
    if (c.standardInput) options.input = c.text;
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.ended, c.ended);
    // The path is known only once the file is written, so the placeholder is filled in here, on a
    // copy. Only the first "FILE" is replaced, and the standard input case has none.
    std::string errors = c.errors;
    if (const std::size_t file = errors.find("FILE"); file != std::string::npos)
      errors.replace(file, 4, path);
    EXPECT_EQ(run.errors, errors);
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(HarRoute, MissingFileIsAnInputError) {
  // The directory exists and only the file in it does not, so the message is the one for a missing
  // file.
  const TempDir dir;
  const std::string path = (dir.path() / "none.har").string();
  const ChildResult run = RunChild({.arguments = {"--har", path}});
  EXPECT_EQ(run.ended, "exit 2");
  EXPECT_EQ(run.errors, "wirepeek: " + path + ": No such file or directory\n");
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace wirepeek::testing
