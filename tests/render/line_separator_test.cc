/*
 * Checks the separator line for a given number, and that the help text quotes the same form, so
 * that the two cannot drift apart.
 */
#include "render/line_separator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

#include "cli/help_text.h"

namespace wirepeek::testing {
namespace {

TEST(LineSeparator, NamesTheLineNumber) {
  EXPECT_EQ(LineSeparator(1), "==> line 1 <==");
  EXPECT_EQ(LineSeparator(4096), "==> line 4096 <==");
  // The largest 64-bit unsigned number.
  EXPECT_EQ(LineSeparator(18446744073709551615U), "==> line 18446744073709551615 <==");
}

// The help shows the form with N for the number, in double quotes.
TEST(LineSeparator, IsTheFormTheHelpShows) {
  const std::string_view help = HelpText();
  const std::size_t start = help.find("\"==>");
  ASSERT_NE(start, std::string_view::npos);
  // Takes the text between the quotes: with quotes at 10 and 25 it starts at 11 and has 25 - 10 -
  // 1 = 14 characters.
  const std::string_view shown = help.substr(start + 1, help.find('"', start + 1) - start - 1);
  const std::size_t number = shown.find('N');
  ASSERT_NE(number, std::string_view::npos);
  std::ostringstream expected;
  expected << shown.substr(0, number) << 7 << shown.substr(number + 1);
  EXPECT_EQ(LineSeparator(7), expected.str());
}

}  // namespace
}  // namespace wirepeek::testing
