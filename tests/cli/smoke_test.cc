/*
 * Passes one Base64 packet as an argument and compares the whole printed text.
 */
#include <gtest/gtest.h>

#include "testing/packet.h"

namespace wirepeek::testing {
namespace {

TEST(Smoke, PrintsOneUpdate) {
  EXPECT_EQ(RunWithArgument("lAUAAMM=").Text(), "Packet update '5' at 00:00:00:\r\nTopic set to: True\r\n");
}

}  // namespace
}  // namespace wirepeek::testing
