#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace wirepeek {

// The containers open in the value being walked, innermost last: the one
// record of the nesting, which the walk steps through and a renderer reads
// to close what a fatal error left open. It lives off the machine stack, so
// that a packet nesting about 98,000 levels deep prints without a stack
// overflow, and it grows with the depth, not with the size of the frame:
// shallow values stay in the room inside it, deeper ones move to the heap,
// which grows fourfold so that even the deepest take few moves.
class ContainerStack {
 public:
  // `next` counts the elements begun; `level` is the depth of the brackets.
  struct Container {
    std::int32_t count;
    std::int32_t next;
    std::int32_t level;
    bool isMap;
  };

  ContainerStack() = default;
  ContainerStack(const ContainerStack&) = delete;
  ContainerStack& operator=(const ContainerStack&) = delete;

  void Clear() { top_ = bottom_; }
  bool Empty() const { return top_ == bottom_; }
  std::size_t Depth() const { return static_cast<std::size_t>(top_ - bottom_); }
  Container& Innermost() {
    assert(!Empty());
    return top_[-1];
  }
  [[gnu::always_inline]] void Push(const Container& container) {
    if (top_ == limit_) [[unlikely]]
      Grow();
    *top_++ = container;
  }
  void Pop() {
    assert(!Empty());
    --top_;
  }
  // Outermost first.
  std::span<const Container> Open() const { return {bottom_, Depth()}; }

 private:
  [[gnu::noinline]] void Grow() {
    const std::size_t depth = Depth();
    const std::size_t capacity = depth < kFirstHeapCapacity ? kFirstHeapCapacity : depth * 4;
    auto grown = std::make_unique_for_overwrite<Container[]>(capacity);
    std::copy(bottom_, top_, grown.get());
    storage_ = std::move(grown);
    bottom_ = storage_.get();
    top_ = bottom_ + depth;
    limit_ = bottom_ + capacity;
  }

  static constexpr std::size_t kInlineCapacity = 32;
  static constexpr std::size_t kFirstHeapCapacity = 1024;
  std::array<Container, kInlineCapacity> inline_;
  std::unique_ptr<Container[]> storage_;
  Container* bottom_ = inline_.data();
  Container* top_ = bottom_;
  Container* limit_ = bottom_ + kInlineCapacity;
};

}  // namespace wirepeek
