// Where a packet of an export came from, as the separator line and as JSON
// members show it; the times against the C library's own calendar.

#include "render/message_origin.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "testing/string_device.h"

namespace wirepeek::testing {
namespace {

// The time must not be negative: division and remainder both truncate toward zero, so the fraction
// would come out with a minus sign.
std::string GmtimeText(std::int64_t unixMicroseconds) {
  const std::time_t seconds = unixMicroseconds / 1'000'000;
  std::tm parts{};
  EXPECT_NE(::gmtime_r(&seconds, &parts), nullptr);
  // Ample for the 27 characters of a time with a four-digit year.
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06" PRId64 "Z", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                unixMicroseconds % 1'000'000);
  return text;
}

// Writes the bare members, without braces, through a sink of its own. The flush has to come before
// the device's text is read.
std::string Members(const MessageOrigin& origin) {
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  JsonSink sink(buffer);
  OriginMembers(origin).Write(sink);
  buffer.Flush();
  return device.Text();
}

std::string TimeMember(std::int64_t unixMicroseconds) {
  const std::string members = Members({unixMicroseconds, true, "u", 0});
  // The output begins with "time":" so the first colon is at 6 and the value starts at 8, past the
  // opening quote. This needs a known time, as null has no quotes.
  const std::size_t start = members.find(':') + 2;
  return members.substr(start, members.find('"', start) - start);
}

// Microseconds since 1970 to the end of 9999, against the C library's
// calendar.
TEST(MessageOrigin, TimeIsTheCalendarsWithMicroseconds) {
  constexpr std::int64_t kLast = 253'402'300'799'999'999;  // 9999-12-31T23:59:59.999999Z
  // The edges include the step from microseconds to milliseconds and, with 951782400000001, the
  // leap day of the year 2000.
  for (const std::int64_t edge :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{999}, std::int64_t{1000},
        std::int64_t{951'782'400'000'001}, std::int64_t{1'700'000'000'123'456}, kLast}) {
    EXPECT_EQ(TimeMember(edge), GmtimeText(edge)) << edge;
  }
  std::mt19937_64 random(20);
  std::uniform_int_distribution<std::int64_t> any(0, kLast);
  for (int i = 0; i < 2'000; ++i) {
    const std::int64_t value = any(random);
    ASSERT_EQ(TimeMember(value), GmtimeText(value)) << value;
  }
}

// The capture's time form, the direction and the index around the URL.
TEST(MessageOrigin, SeparatorNamesTimeDirectionUrlAndIndex) {
  // The head ends where the URL begins and the tail starts right after it; the URL itself is in
  // neither.
  const OriginSeparator sent = SeparatorOf({1'700'000'000'123'456, true, "ws://h/a", 3});
  EXPECT_EQ(sent.head, "==> 2023-11-14 22:13:20.123456 UTC, page to server, ");
  EXPECT_EQ(sent.tail, ", message 3 <==");
  const OriginSeparator received = SeparatorOf({0, false, "", 0});
  EXPECT_EQ(received.head, "==> 1970-01-01 00:00:00.000000 UTC, server to page, ");
  // A time or direction that is not known shows as a question mark, and the index may use all 64
  // bits.
  const OriginSeparator unknown = SeparatorOf({std::nullopt, std::nullopt, "u", 18446744073709551615U});
  EXPECT_EQ(unknown.head, "==> ?, ?, ");
  EXPECT_EQ(unknown.tail, ", message 18446744073709551615 <==");
}

// The members parse back, in an object of their own, to what they came from.
TEST(MessageOrigin, JsonMembersParseBack) {
  // The zero byte is added on its own, since a literal would end there. With it the URL has a
  // quote, a backslash, control characters and a two-byte character to bring through.
  const std::string url = std::string("ws://h/\"quoted\"\\\x01\x7f/\xC3\xA9") + '\0' + "end";
  const std::string members = Members({1'700'000'000'123'456, false, url, 42});
  // The comma at the end lets the caller's own members follow directly; here "end" is added to
  // complete the object.
  ASSERT_TRUE(members.ends_with(','));
  simdjson::dom::parser parser;
  const simdjson::padded_string json("{" + members + "\"end\":0}");
  const simdjson::dom::element object = parser.parse(json);
  EXPECT_EQ(std::string_view(object["time"]), "2023-11-14T22:13:20.123456Z");
  EXPECT_EQ(std::string_view(object["from"]), "server");
  EXPECT_EQ(std::string_view(object["url"]), url);
  EXPECT_EQ(std::uint64_t(object["index"]), 42U);
  // What is not known is written as null rather than left out, so the four members are the same in
  // each line.
  EXPECT_EQ(Members({std::nullopt, true, "u", 0}), R"("time":null,"from":"page","url":"u","index":0,)");
  EXPECT_EQ(Members({std::nullopt, std::nullopt, "u", 0}), R"("time":null,"from":null,"url":"u","index":0,)");
  EXPECT_EQ(Members({std::nullopt, std::nullopt, "\x1b", 0}),
            R"("time":null,"from":null,"url":"\u001b","index":0,)");
}

}  // namespace
}  // namespace wirepeek::testing
