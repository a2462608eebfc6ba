#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "render/traffic_stats.h"

namespace wirepeek {

// Reads back what `--stats --json` prints, for --merge-stats: runs one
// after another, each of topic objects ended by its totals object, merged
// in the order they come into `stats`. Only the counts and sums are read;
// the rate and the mean follow from them.
class StatsJsonReader {
 public:
  explicit StatsJsonReader(TrafficStats& stats) : stats_(stats) {}

  // One line of the text; false when it is not one that --stats --json
  // prints, or comes where none can.
  bool ReadLine(std::string_view line);
  // Whether the last run ended with its totals.
  bool AtRunEnd() const { return run_.topics.empty() && !begun_; }

 private:
  TrafficStats& stats_;
  TrafficStats run_;  // the run being read, merged at its totals
  bool begun_ = false;
};

}  // namespace wirepeek
