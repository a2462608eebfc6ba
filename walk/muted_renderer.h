#pragma once

#include "walk/ignored_walk_events.h"
#include "walk/walk_error.h"

namespace wirepeek {

// Takes the walk's events of a message that does not print and drops them,
// noting only whether an error was among them: the walk reads such a message
// exactly as it reads one that prints, and nothing is formatted.
struct MutedRenderer : IgnoredWalkEvents {
  bool erred = false;

  void Error(const WalkError& /*error*/) { erred = true; }
};

}  // namespace wirepeek
