// Scheduled calls: a named method of a component run once after a delay or repeatedly
// at a rate. A call is data (owner, name, due time, period); it is taken off the queue
// before it runs, so it can schedule itself again.
//
// Cancelling and rescheduling a name every frame is the hot path (every horse does it
// while the boost-time boost holds it fast), so a cancelled entry stays with its owner and
// a later schedule of the same name re-arms it in place: no allocation, no queue push
// while the new due time is later than the queued one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Object.h"

namespace platform {

class Scheduler {
 public:
  void Schedule(Component& owner, CallName name, double due, double period);
  void Cancel(Component& owner, CallName name);
  void CancelAll(Component& owner);
  bool IsPending(const Component& owner, CallName name) const;
  bool IsPending(const Component& owner) const;
  // The due time of the owner's pending call of that name, if there is one.
  bool PendingDue(const Component& owner, CallName name, double& due) const;
  // Runs every call due at or before `now`, in due order, then in the order scheduled.
  // Calls scheduled while running wait for the next frame even when already due.
  void RunDue(double now);
  // A destroyed component's pending calls are dropped.
  void DropOwner(Component& owner);
  size_t pendingCount() const;

 private:
  enum class State : uint8_t { Free, Pending, Cancelled };
  struct Entry {
    Component* owner = nullptr;
    CallName name;
    double due = 0;
    double period = 0;
    double queuedDue = 0;  // the key of this entry's live node in the queue
    uint64_t seq = 0;
    uint32_t gen = 0;
    uint32_t nextOfOwner = Component::kNoCall;  // the owner's next entry, in the order made
    State state = State::Free;
  };
  struct Node {
    double due;
    uint64_t seq;
    uint32_t entry;
    uint32_t gen;
  };
  // Walks the owner's entries in the order they were made.
  template <class F>
  void ForEachOf(const Component& owner, F&& f) const {
    for (uint32_t id = owner.firstCall_; id != Component::kNoCall; id = entries_[id].nextOfOwner) f(id);
  }
  uint32_t Allocate();
  void Free(uint32_t id);
  void Push(uint32_t id);
  Node Pop();

  std::vector<Entry> entries_;
  std::vector<uint32_t> free_;
  std::vector<Node> heap_;
  uint64_t nextSeq_ = 1;
};

}  // namespace platform
