#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/dumped_token.h"

namespace wirepeek {

// The tokens of a message held back from the dump until its last open
// container closes, so that each opening's line shows its whole extent
// without a walk ahead of the dump. Room for a few hundred tokens is made
// once: a message with more is left to the walk ahead.
class HeldTokens {
 public:
  static constexpr std::size_t kCapacity = 256;

  HeldTokens() : tokens_(kCapacity) {
    openings_.reserve(kCapacity);
    open_.reserve(kCapacity);
  }

  bool Empty() const { return size_ == 0; }
  bool Full() const { return size_ == kCapacity; }

  // Where the next token is made, held or not: no copy of it is ever
  // made. REQUIRES: !Full().
  DumpedToken& Next() {
    assert(!Full());
    return tokens_[size_];
  }
  // Holds the token made at Next().
  void Hold() { ++size_; }
  // Holds the token made at Next(), a message or a container that is not
  // empty, whose extent is not yet known.
  void HoldOpening() {
    open_.push_back(static_cast<std::uint32_t>(size_));
    openings_.push_back(open_.back());
    Hold();
  }
  // The innermost open opening ends at `end`; true when that was the last
  // one open, so that every held token is complete. A close with none open
  // is one the holding did not see open, and is ignored.
  bool Close(std::int32_t end) {
    if (open_.empty()) return false;
    DumpedToken& opening = tokens_[open_.back()];
    opening.extent = end - opening.offset;
    open_.pop_back();
    return open_.empty();
  }

  std::span<DumpedToken> Tokens() { return std::span(tokens_).first(size_); }
  // The positions in Tokens() of the openings, in the order they opened.
  std::span<const std::uint32_t> Openings() const { return openings_; }
  void Clear() {
    size_ = 0;
    openings_.clear();
    open_.clear();
  }

 private:
  std::vector<DumpedToken> tokens_;  // all made at once; the first size_ held
  std::size_t size_ = 0;
  std::vector<std::uint32_t> openings_;
  std::vector<std::uint32_t> open_;  // innermost last
};

}  // namespace wirepeek
