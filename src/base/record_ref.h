// A reference to a record (an array or object Value) that does not keep it
// alive. Caches keyed by record identity hold these: a cache that held its
// records kept every edited-away version of a screen in memory until it filled
// up, so memory grew with the number of edits instead of with the design.
#pragma once

#include <memory>

#include "base/value.h"

namespace vexa {

class RecordRef {
 public:
  RecordRef() = default;
  explicit RecordRef(const Value& value) : identity_(value.identity()) {
    if (auto object = value.objectPtr())
      weak_ = object, shared_ = true;
    else if (auto array = value.arrayPtr())
      weak_ = array, shared_ = true;
    else
      scalar_ = value;
  }

  // Whether `value` is the very record this was taken from. A dead record's
  // address may be reused by a new one; the weak pointer tells them apart.
  bool refersTo(const Value& value) const {
    if (!shared_) return scalar_.sameAs(value);
    return value.identity() == identity_ && !weak_.expired();
  }

  // The record is gone: nothing can refer to it any more.
  bool expired() const { return shared_ && weak_.expired(); }

 private:
  std::weak_ptr<const void> weak_;
  const void* identity_ = nullptr;
  Value scalar_;  // numbers and strings are kept as they are: they are small
  bool shared_ = false;
};

// When a map keyed by record identity should drop its dead entries: each time
// it has doubled since the last sweep, which keeps sweeping amortised O(1) per
// insertion and the map proportional to the records alive.
class SweepSchedule {
 public:
  bool due(std::size_t size) const { return size >= next_; }
  void swept(std::size_t size) { next_ = size * 2 < kFloor ? kFloor : size * 2; }

 private:
  static constexpr std::size_t kFloor = 64;
  std::size_t next_ = kFloor;
};

}  // namespace vexa
