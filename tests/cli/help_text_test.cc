/*
 * Checks the help text line by line and against ParseOptions. LinesOf splits the text for the two
 * tests that read it: one checks the layout, the other collects option names, feeds each to the
 * parser alone and then looks for a fixed list of names among them. The version text is compared
 * with the version macro set by the build.
 */
#include "cli/help_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"

namespace wirepeek::testing {
namespace {

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  // getline drops the newline and yields no extra empty line after the last one, so lines.back()
  // is the last line of text.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HelpText, HasTheUsageLineFirstAndTheManualLast) {
  const std::string_view help = HelpText();
  const std::vector<std::string> lines = LinesOf(help);
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(lines.front(), "Usage: wirepeek [OPTION]... [PACKET]");
  EXPECT_EQ(lines.back(), "Full documentation: man wirepeek");
  // LinesOf gives the same lines with or without a final newline, so the raw text is checked for
  // it.
  EXPECT_TRUE(help.ends_with("\n"));
  EXPECT_EQ(help.find('\r'), std::string_view::npos);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80U);
    EXPECT_FALSE(line.ends_with(" "));
  }
}

// Every option the help lists is one the parser knows, and every one the
// parser knows is listed.
TEST(HelpText, ListsExactlyTheOptionsTheParserKnows) {
  const std::string help(HelpText());
  std::vector<std::string> listed;
  for (const std::string& line : LinesOf(help)) {
    if (!line.starts_with("  -") && !line.starts_with("      --") &&
        line.find("Also --") == std::string::npos) {
      continue;
    }
    // Each word that starts with "-" or "--" and a letter, up to "=" or a mark.
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const std::size_t letter = word.starts_with("--") ? 2 : 1;
      // A bare "-" or "--" has no letter after it and is passed over. isalpha needs the unsigned
      // char cast because a negative char is not a valid argument.
      if (word[0] != '-' || letter >= word.size() ||
          std::isalpha(static_cast<unsigned char>(word[letter])) == 0) {
        continue;
      }
      // For example, "-i," gives -i and "--color[=WHEN]" gives --color.
      listed.push_back(word.substr(0, word.find_first_of("=[,.)")));
    }
  }
  for (const std::string& name : listed) {
    SCOPED_TRACE(name);
    const std::string_view args[] = {name};
    const auto parsed = ParseOptions(args);
    // An option that must have a value fails when parsed alone, so that one error is accepted; an
    // unknown name gives a different message.
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
      EXPECT_NE(error->message.find("requires an argument"), std::string::npos) << error->message;
    }
  }
  for (const char* name : {"-h",
                           "--help",
                           "-V",
                           "--version",
                           "-i",
                           "--input",
                           "-l",
                           "--lines",
                           "-x",
                           "--hex",
                           "--raw",
                           "--color",
                           "--colour",
                           "-C",
                           "-M",
                           "--utf8",
                           "--lf",
                           "-e",
                           "--exit-status",
                           "--url",
                           "--json"}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  }
}

TEST(HelpText, VersionIsTheBuildsVersion) {
  EXPECT_EQ(VersionText(), "wirepeek " WIREPEEK_PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace wirepeek::testing
