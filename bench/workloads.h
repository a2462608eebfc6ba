#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wirepeek::bench {

// One benchmark packet: its Base64 text, as passed on the command line, and
// how many messages it holds.
struct Workload {
  std::string name;
  std::string text;
  std::size_t messages;
};

// W1..W7, the same on every call: W1 is one tiny update; the others are as
// large as one process argument allows, except W7, 1,000 nested arrays.
std::vector<Workload> MakeWorkloads();

}  // namespace wirepeek::bench
