// Writes the benchmark workloads into a folder, one Base64 packet per file
// (W1.b64 ... W7.b64), for the whole-process benchmark.

#include <cstdio>
#include <string>

#include "bench/workloads.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_workloads OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const wirepeek::bench::Workload& workload : wirepeek::bench::MakeWorkloads()) {
    if (!WriteFile(folder + "/" + workload.name + ".b64", workload.text)) {
      std::fprintf(stderr, "make_workloads: cannot write %s/%s.b64\n", folder.c_str(), workload.name.c_str());
      return 1;
    }
  }
  return 0;
}
