/*
 * Checks the separator's exact text up to the largest 64-bit number, and that the help shows the
 * same form.
 */
#include "app/line_separator.h"

#include <gtest/gtest.h>

#include <string>

#include "app/help_text.h"

namespace wirepeek::testing {
namespace {

TEST(LineSeparator, NamesTheLineNumber) {
  EXPECT_EQ(LineSeparator(1), "==> line 1 <==");
  EXPECT_EQ(LineSeparator(4096), "==> line 4096 <==");
  EXPECT_EQ(LineSeparator(18446744073709551615U), "==> line 18446744073709551615 <==");
}

TEST(LineSeparator, IsTheFormTheHelpShows) {
  // A one-digit number is needed here, since exactly one character becomes N.
  std::string shown = LineSeparator(7);
  shown.replace(shown.find('7'), 1, "N");
  EXPECT_NE(HelpText().find(shown), std::string_view::npos) << shown;
}

}  // namespace
}  // namespace wirepeek::testing
