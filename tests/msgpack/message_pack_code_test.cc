/*
 * Checks the per-code type and name tables, and the functions that raise failures, against a
 * format table written out by hand. RowByCode spreads the ranges of that table over 256 slots, and
 * the tests that walk every code look up their expected text there. The failure tests go through
 * the exceptions themselves, comparing the exact message and the shared base type.
 */
#include "msgpack/message_pack_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "msgpack/exceptions.h"
#include "msgpack/message_pack_type.h"
#include "tests/msgpack/read_outcome.h"

namespace wirepeek::testing {
namespace {

struct CodeRow {
  // Both ends are included, so a row for a single code repeats it.
  std::size_t first;
  std::size_t last;
  const char* name;
  const char* type;
};

// The published format table, with the type that error messages print.
constexpr CodeRow kFormats[] = {
    {0x00, 0x7f, "positive fixint", "Integer"},
    {0x80, 0x8f, "fixmap", "Map"},
    {0x90, 0x9f, "fixarray", "Array"},
    {0xa0, 0xbf, "fixstr", "String"},
    {0xc0, 0xc0, "nil", "Nil"},
    {0xc1, 0xc1, "(never used)", "Unknown"},
    {0xc2, 0xc2, "false", "Boolean"},
    {0xc3, 0xc3, "true", "Boolean"},
    {0xc4, 0xc4, "bin 8", "Binary"},
    {0xc5, 0xc5, "bin 16", "Binary"},
    {0xc6, 0xc6, "bin 32", "Binary"},
    {0xc7, 0xc7, "ext 8", "Extension"},
    {0xc8, 0xc8, "ext 16", "Extension"},
    {0xc9, 0xc9, "ext 32", "Extension"},
    {0xca, 0xca, "float 32", "Float"},
    {0xcb, 0xcb, "float 64", "Float"},
    {0xcc, 0xcc, "uint 8", "Integer"},
    {0xcd, 0xcd, "uint 16", "Integer"},
    {0xce, 0xce, "uint 32", "Integer"},
    {0xcf, 0xcf, "uint 64", "Integer"},
    {0xd0, 0xd0, "int 8", "Integer"},
    {0xd1, 0xd1, "int 16", "Integer"},
    {0xd2, 0xd2, "int 32", "Integer"},
    {0xd3, 0xd3, "int 64", "Integer"},
    {0xd4, 0xd4, "fixext 1", "Extension"},
    {0xd5, 0xd5, "fixext 2", "Extension"},
    {0xd6, 0xd6, "fixext 4", "Extension"},
    {0xd7, 0xd7, "fixext 8", "Extension"},
    {0xd8, 0xd8, "fixext 16", "Extension"},
    {0xd9, 0xd9, "str 8", "String"},
    {0xda, 0xda, "str 16", "String"},
    {0xdb, 0xdb, "str 32", "String"},
    {0xdc, 0xdc, "array 16", "Array"},
    {0xdd, 0xdd, "array 32", "Array"},
    {0xde, 0xde, "map 16", "Map"},
    {0xdf, 0xdf, "map 32", "Map"},
    {0xe0, 0xff, "negative fixint", "Integer"},
};

// Every code once, so a gap or an overlap in the table above fails here
// rather than hiding a code from the other tests.
std::array<const CodeRow*, 256> RowByCode() {
  // Starts as all null, which marks a code that no row has claimed yet. The stored pointers
  // outlive this function because kFormats has static storage.
  std::array<const CodeRow*, 256> rows{};
  for (const CodeRow& row : kFormats) {
    for (std::size_t code = row.first; code <= row.last; ++code) {
      EXPECT_EQ(rows[code], nullptr) << "code " << code << " listed twice";
      rows[code] = &row;
    }
  }
  // ASSERT cannot be used in a function that returns a value, so a gap is recorded here and still
  // comes back as a null entry that callers must check.
  for (std::size_t code = 0; code < 256; ++code)
    EXPECT_NE(rows[code], nullptr) << "code " << code << " missing";
  return rows;
}

TEST(MessagePackCode, EveryCodeHasItsTypeAndName) {
  const auto rows = RowByCode();
  for (std::size_t code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // Stops the test at a gap, before the lines below would dereference null.
    ASSERT_NE(rows[code], nullptr);
    EXPECT_EQ(NameOf(MessagePackCode::TypeByCode[code]), rows[code]->type);
    EXPECT_EQ(MessagePackCode::NameByCode[code], rows[code]->name);
  }
}

TEST(MessagePackCode, TypeValuesAndNames) {
  // The position in this list is the enumerator's number, so reordering MessagePackType fails
  // here.
  const char* const kNames[] = {"Unknown", "Integer", "Nil",   "Boolean", "Float",
                                "String",  "Binary",  "Array", "Map",     "Extension"};
  for (int value = 0; value < 10; ++value) {
    EXPECT_EQ(NameOf(static_cast<MessagePackType>(value)), kNames[value]);
  }
}

TEST(MessagePackCode, InvalidCodeMessageNamesTheCodeInDecimal) {
  const auto rows = RowByCode();
  for (std::size_t code = 0; code < 256; ++code) {
    ASSERT_NE(rows[code], nullptr);
    // The return type is spelled out because the body only raises; without it the lambda would
    // return void instead of a string.
    EXPECT_EQ(Outcome([&]() -> std::string { ThrowInvalidCode(static_cast<std::uint8_t>(code)); }),
              InvalidCode(static_cast<int>(code), rows[code]->name));
  }
  try {
    ThrowInvalidCode(0xc1);
  } catch (const Exception& e) {
    // Written out in full, independent of the InvalidCode helper. The name of 0xc1 has its own
    // parentheses, hence the double pair.
    EXPECT_STREQ(e.what(), "Unexpected msgpack code 193 ((never used)) encountered.");
  }
}

TEST(MessagePackCode, EveryFailureKindSharesOneBaseAndCarriesItsText) {
  struct Row {
    void (*raise)();
    const char* message;
  };
  const Row kRows[] = {
      {[] { ThrowInvalidCode(0xa3); }, "Unexpected msgpack code 163 (fixstr) encountered."},
      {[] { ThrowNotEnoughBytesException(); }, "Attempted to read past the end of the stream."},
      {[] { ThrowOverflow(); }, "Arithmetic operation resulted in an overflow."},
      {[] { ThrowUnreachable(); }, "Presumed unreachable point in code reached."},
  };
  // Catching by the base type is part of the check: a failure that did not derive from Exception
  // would escape this handler.
  for (const Row& row : kRows) {
    try {
      row.raise();
      ADD_FAILURE() << "nothing raised for " << row.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.message);
      EXPECT_STREQ(e.what(), row.message);
    }
  }
  // The loop sees only the base, so the concrete type is checked separately.
  EXPECT_THROW(ThrowUnreachable(), UnreachableException);
}

}  // namespace
}  // namespace wirepeek::testing
