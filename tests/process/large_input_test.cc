// Inputs larger than a frame can be, or than memory can hold, found by the
// size a file reports: refused with one line, never cut short in silence
// nor aborted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace wirepeek::testing {
namespace {

// A sparse file of `size` bytes, all zeros, in `dir`; empty when the file
// system refuses that size.
std::string SparseFile(const std::filesystem::path& dir, off_t size) {
  const std::string path = (dir / "sparse").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  const bool sized = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return sized ? path : "";
}

struct Route {
  std::vector<std::string> arguments;
  bool fromStandardInput;
};

// Each route's run over `path`: nothing printed, one line, status 2.
void ExpectTooLarge(const std::string& path, const std::vector<Route>& routes) {
  for (const Route& route : routes) {
    ChildOptions options{.arguments = route.arguments};
    int input = -1;
    if (route.fromStandardInput) {
      input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(input, 0);
      options.inputFd = input;
    } else {
      options.arguments.push_back(path);
    }
    SCOPED_TRACE(::testing::PrintToString(options.arguments));
    const ChildResult run = RunChild(options);
    if (input >= 0) ::close(input);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "wirepeek: " + (route.fromStandardInput ? std::string("standard input") : path) +
                              ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(run.ended, "exit 2");
  }
}

// The reader's offsets hold 2^31-1 bytes: a longer frame is refused, not
// read with offsets that wrap.
TEST(LargeInput, FrameBeyondTheReaderIsRefused) {
  const TempDir dir;
  const std::string path = SparseFile(dir.path(), (off_t{1} << 32) + 5);
  if (path.empty())
    GTEST_SKIP() << "the temporary file system holds no sparse file of 4 GiB: " << std::strerror(errno);
  ExpectTooLarge(path, {{{"--raw", "-i"}, false}, {{"--raw"}, true}});
}

// A sparse file on tmpfs may claim 2^63-1 bytes: no reservation of that.
TEST(LargeInput, SizeThatNoMemoryHoldsIsRefused) {
  std::string pattern = "/dev/shm/wirepeek-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no /dev/shm here: " << std::strerror(errno);
  const std::filesystem::path dir = pattern;
  const std::string path = SparseFile(dir, INT64_MAX);
  if (path.empty()) {
    const int error = errno;
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "/dev/shm takes no file of 2^63-1 bytes: " << std::strerror(error);
  }
  ExpectTooLarge(path, {{{"-i"}, false}, {{"--raw", "-i"}, false}, {{"-x", "-i"}, false}, {{"-"}, true}});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wirepeek::testing
