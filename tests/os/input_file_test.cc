/*
 * Checks that InputFile reads files and standard input to the end, words its errors for the user,
 * and closes only the descriptors it opened. MessageOf reduces a read's result to one line of
 * text, and BigText supplies an input of over 3 MiB. Two tests put a pipe or a directory in place
 * of the process's standard input, so they must restore it before other tests run.
 */
#include "os/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

// A successful read becomes text such as "read 8 bytes", so a row that expects an error fails with
// a readable message when the read succeeds.
std::string MessageOf(const std::variant<std::string, InputError>& read) {
  const auto* error = std::get_if<InputError>(&read);
  return error == nullptr ? "read " + std::to_string(std::get<std::string>(read).size()) + " bytes"
                          : error->message;
}

// Adds whole numbered lines until the text has at least 3 MiB and 17 bytes. The numbers make the
// lines differ, so lost or swapped pieces change the text.
std::string BigText() {
  std::string text;
  for (int i = 0; text.size() < 3 * 1024 * 1024 + 17; ++i) text += "lAUAAMM=" + std::to_string(i) + "\n";
  return text;
}

TEST(InputFile, ReadsAWholeFile) {
  const TempDir dir;
  // The explicit length of 3 is needed because the literal starts with a null byte, where a plain
  // conversion would stop.
  const std::vector<std::string> contents = {"", "lAUAAMM=", "lAUAAMM=\r\n", std::string("\0\xff\n", 3),
                                             BigText()};
  for (std::size_t k = 0; k < contents.size(); ++k) {
    SCOPED_TRACE(k);
    auto opened = InputFile::Open(dir.Write("packet" + std::to_string(k), contents[k]));
    ASSERT_TRUE(std::holds_alternative<InputFile>(opened));
    const InputFile& input = std::get<InputFile>(opened);
    EXPECT_FALSE(input.MayWait());
    const auto read = input.ReadAll();
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << MessageOf(read);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(std::get<std::string>(read) == contents[k]);
  }
}

// Standard input as a pipe that delivers a text larger than its buffer in
// pieces.
TEST(InputFile, ReadsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = BigText();
  // Writing needs its own thread: the text is larger than the pipe's buffer, so a write would
  // block until something reads.
  std::thread writer([&] {
    for (std::size_t at = 0; at < text.size(); at += 10000) {
      const std::string_view piece = std::string_view(text).substr(at, 10000);
      EXPECT_EQ(write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    // The reader sees the end of the pipe only once its write end is closed.
    close(fds[1]);
  });
  const int saved = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  const InputFile input = InputFile::StandardInput();
  EXPECT_TRUE(input.MayWait());
  const auto read = input.ReadAll();
  writer.join();
  // Standard input is restored before the ASSERT below, which returns from the test when it fails.
  dup2(saved, STDIN_FILENO);
  close(saved);
  ASSERT_TRUE(std::holds_alternative<std::string>(read)) << MessageOf(read);
  EXPECT_TRUE(std::get<std::string>(read) == text);
}

TEST(InputFile, FilesThatCannotBeOpenedOrRead) {
  const TempDir dir;
  const std::string base = dir.path().string();
  struct Row {
    std::string path;
    std::string message;
  };
  // Plain paths appear as they are. A space, a quote or an empty path brings single quotes, a
  // quote inside is written as '\'', and control characters become question marks. The rows rely
  // on the temporary directory's own path needing no quotes.
  const std::vector<Row> rows = {
      {base + "/missing", "wirepeek: " + base + "/missing: No such file or directory"},
      {base + "/no such", "wirepeek: '" + base + "/no such': No such file or directory"},
      {base + "/it's", "wirepeek: '" + base + "/it'\\''s': No such file or directory"},
      {base + "/a\nb\x1b", "wirepeek: '" + base + "/a?b?': No such file or directory"},
      {"", "wirepeek: '': No such file or directory"},
      {base + "/missing/x", "wirepeek: " + base + "/missing/x: No such file or directory"},
      {dir.Write("file", "QQ==") + "/x", "wirepeek: " + base + "/file/x: Not a directory"},
      // A directory opens, and its first read fails.
      {base, "wirepeek: " + base + ": Is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto opened = InputFile::Open(row.path);
    // The error may come from Open or from the first read, and the user must see the same form of
    // message either way.
    if (const auto* error = std::get_if<InputError>(&opened)) {
      EXPECT_EQ(error->message, row.message);
    } else {
      EXPECT_EQ(MessageOf(std::get<InputFile>(opened).ReadAll()), row.message);
    }
  }
}

TEST(InputFile, StandardInputIsNamedSo) {
  const TempDir dir;
  // A directory can be opened but not read, which gives a read error that does not depend on
  // timing or permissions.
  const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  const int saved = dup(STDIN_FILENO);
  dup2(directory, STDIN_FILENO);
  close(directory);
  const std::string message = MessageOf(InputFile::StandardInput().ReadAll());
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(message, "wirepeek: standard input: Is a directory");
}

// The file is closed with its owner, and a moved-from one closes nothing.
TEST(InputFile, OwnsTheDescriptorItOpened) {
  const TempDir dir;
  // Declared outside the block so the descriptor number can be tested after its owner is gone.
  int fd = -1;
  {
    auto opened = InputFile::Open(dir.Write("packet", "QQ=="));
    ASSERT_TRUE(std::holds_alternative<InputFile>(opened));
    InputFile moved(std::move(std::get<InputFile>(opened)));
    fd = moved.fd();
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  }
  // F_GETFD fails on a closed descriptor, and nothing is opened in between that could take over
  // the number.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  { const InputFile input = InputFile::StandardInput(); }
  // Standard input belongs to the process, so destroying the object that wraps it must leave
  // descriptor 0 open.
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
}

}  // namespace
}  // namespace wirepeek::testing
