/*
 * Runs the wirepeek program as a child process to turn JSON lines into packets, then compares its
 * output and exit status with fixed strings. One test walks a table of command lines; the other
 * feeds the JSON that --json printed back into --encode and expects the packets it began with. The
 * JSON passes between the two runs as standard input, so no file is involved there.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

constexpr std::string_view kUpdate = R"({"kind":"update","topic":5,"ticks":0,"code":0,"value":true})";

// --encode through the real program: its input routes, its three output
// forms, and a bad line's message and status after the groups before it.
TEST(EncodeRoute, EveryRouteWritesThePacket) {
  const TempDir dir;
  // Two objects with CR LF between them and no line end after the last. Without -l they join into
  // one packet, so -x prints the five bytes 94050000c3 twice on a single line.
  const std::string file = dir.Write("in.json", std::string(kUpdate) + "\r\n" + std::string(kUpdate));
  const std::string bad = R"({"line":1,"kind":"update","topic":5,"ticks":0,"code":0,"value":true})"
                          "\n"
                          R"({"line":2,"kind":"update","topic":6,"ticks":0,"code":9,"value":[1]})"
                          "\n"
                          R"({"line":3,"kind":"oops"})"
                          "\n";
  // The --raw row gives std::string its length, 10, because the packet holds zero bytes at which a
  // C string would stop.
  const struct {
    ChildOptions options;
    std::string output;
    std::string errors;
    std::string ended;
  } cases[] = {
      {{.arguments = {"--encode"}, .input = std::string(kUpdate)}, "lAUAAMM=\n", "", "exit 0"},
      {{.arguments = {"--encode", "-"}, .input = ""}, "", "", "exit 0"},
      {{.arguments = {"--encode", "-x", "-i", file}}, "94050000c394050000c3\n", "", "exit 0"},
      {{.arguments = {"--encode", "--raw", "-i", file}},
       std::string("\x94\x05\x00\x00\xc3\x94\x05\x00\x00\xc3", 10),
       "",
       "exit 0"},
      {{.arguments = {"--encode", "-l", "-x"}, .input = bad},
       "94050000c3\n940600099101\n",
       "wirepeek: line 3: unknown kind \"oops\"\n",
       "exit 2"},
      {{.arguments = {"--encode", "-i", dir.Write("not.json", "{\"kind\":\n")}},
       "",
       "wirepeek: line 1: not JSON: Invalid value. at column 9\n",
       "exit 2"},
      {{.arguments = {"--encode", "-i", (dir.path() / "missing").string()}},
       "",
       "wirepeek: " + (dir.path() / "missing").string() + ": No such file or directory\n",
       "exit 2"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.options.arguments.back());
    const ChildResult run = RunChild(test.options);
    EXPECT_EQ(run.output, test.output);
    EXPECT_EQ(run.errors, test.errors);
    EXPECT_EQ(run.ended, test.ended);
  }
}

// The round trip through the real program, on a packet of every kind.
TEST(EncodeRoute, JsonOfAPacketEncodesToThePacket) {
  const std::string packets =
      "lAUAAMOUBs4AmJaABKVoZWxsbw==\nlP8qAs8ABgokGCAiQA==\nlAUAE5PKPczMzcqAAAAAykuAAAA=\n";
  const ChildResult json = RunChild({.arguments = {"--json", "-l"}, .input = packets});
  const ChildResult back = RunChild({.arguments = {"--encode", "-l"}, .input = json.output});
  // A failure of the first run is not checked by itself; it shows here, as text that no longer
  // matches.
  EXPECT_EQ(back.output, packets);
  EXPECT_EQ(back.ended, "exit 0");
}

}  // namespace
}  // namespace wirepeek::testing
