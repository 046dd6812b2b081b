// A list that many holders read and none changes: copies share one block instead of each
// holding its own. Every horse of a track follows the same waypoints; with thousands of
// horses a copy each would be most of what a horse weighs.
//
// It reads like a std::vector (size, empty, [], iteration). Assigning a vector makes a new
// shared block; assigning another list shares its block. Nothing changes a block in place,
// so a holder never sees another holder's edits.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class SharedList {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  SharedList() = default;
  SharedList(std::vector<T> items)  // NOLINT(google-explicit-constructor): reads as the vector it replaces
      : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {}
  SharedList& operator=(std::vector<T> items) {
    *this = SharedList(std::move(items));
    return *this;
  }

  size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](size_t i) const {
    assert(i < size() && "SharedList: index past the end");
    return (*items_)[i];
  }
  const_iterator begin() const { return items_ ? items_->begin() : Empty().begin(); }
  const_iterator end() const { return items_ ? items_->end() : Empty().end(); }
  // The items as a vector, to compare against or to copy out.
  const std::vector<T>& items() const { return items_ ? *items_ : Empty(); }
  // Whether both read one block (or are both empty).
  bool SharesWith(const SharedList& other) const { return items_ == other.items_; }

 private:
  static const std::vector<T>& Empty() {
    static const std::vector<T> none;
    return none;
  }
  std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace platform
