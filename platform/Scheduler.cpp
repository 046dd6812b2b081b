/*
 * Keeps timed calls in a pool of entries and runs the due ones from a binary heap ordered by due
 * time, then by sequence number. Each entry in use is also linked into a list starting at its
 * owner's firstCall_, so scheduling, cancelling and querying by owner walk only that owner's
 * calls. Heap nodes copy an entry's key and stay queued when the entry changes; RunDue checks them
 * as they surface and drops or requeues the outdated ones.
 */
#include "platform/Scheduler.h"

#include <algorithm>

#include "platform/Log.h"

namespace platform {

namespace {
// 1/60 s frames do not add up exactly in binary; a call due "now" must not slip a frame.
constexpr double kDueTolerance = 1e-9;

// The standard heap functions keep the greatest element in front, so ordering by "later" puts the
// earliest call there.
bool Later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
}  // namespace

uint32_t Scheduler::Allocate() {
  if (!free_.empty()) {
    uint32_t id = free_.back();
    free_.pop_back();
    return id;
  }
  entries_.emplace_back();
  return static_cast<uint32_t>(entries_.size() - 1);
}

void Scheduler::Free(uint32_t id) {
  Entry& e = entries_[id];
  // Walks the address of each link, so the owner's first entry needs no special case. The entry
  // must be in its owner's list, as the walk does not test for the end.
  uint32_t* link = &e.owner->firstCall_;
  while (*link != id) link = &entries_[*link].nextOfOwner;
  *link = e.nextOfOwner;
  e.nextOfOwner = Component::kNoCall;
  e.owner = nullptr;
  e.state = State::Free;
  ++e.gen;  // any node still queued for it is now stale
  free_.push_back(id);
}

void Scheduler::Push(uint32_t id) {
  Entry& e = entries_[id];
  e.queuedDue = e.due;
  heap_.push_back({e.due, e.seq, id, e.gen});
  std::push_heap(heap_.begin(), heap_.end(), [](const Node& a, const Node& b) { return Later(a, b); });
}

Scheduler::Node Scheduler::Pop() {
  std::pop_heap(heap_.begin(), heap_.end(), [](const Node& a, const Node& b) { return Later(a, b); });
  Node n = heap_.back();
  heap_.pop_back();
  return n;
}

void Scheduler::Schedule(Component& owner, CallName name, double due, double period) {
  uint32_t last = Component::kNoCall;
  for (uint32_t id = owner.firstCall_; id != Component::kNoCall; id = entries_[id].nextOfOwner) {
    last = id;
    Entry& e = entries_[id];
    // Only a cancelled entry is re-armed; a pending call of the same name stays, so one name can
    // be pending several times.
    if (e.state != State::Cancelled || e.name != name) continue;
    e.due = due;
    e.period = period;
    e.seq = nextSeq_++;
    e.state = State::Pending;
    // With a node queued for 5.0, re-arming to 7.0 leaves it there and RunDue requeues it when it
    // surfaces. Re-arming to 3.0 needs a new node now, and the raised gen makes the old one stale.
    if (due < e.queuedDue) {
      ++e.gen;
      Push(id);
    }
    return;
  }
  uint32_t id = Allocate();
  (last == Component::kNoCall ? owner.firstCall_ : entries_[last].nextOfOwner) = id;
  // Taken only after Allocate, which may grow entries_ and move every element.
  Entry& e = entries_[id];
  e.owner = &owner;
  e.name = name;
  e.due = due;
  e.period = period;
  e.seq = nextSeq_++;
  e.state = State::Pending;
  e.nextOfOwner = Component::kNoCall;
  Push(id);
}

void Scheduler::Cancel(Component& owner, CallName name) {
  ForEachOf(owner, [&](uint32_t id) {
    Entry& e = entries_[id];
    if (e.name == name && e.state == State::Pending) e.state = State::Cancelled;
  });
}

void Scheduler::CancelAll(Component& owner) {
  ForEachOf(owner, [&](uint32_t id) {
    if (entries_[id].state == State::Pending) entries_[id].state = State::Cancelled;
  });
}

bool Scheduler::PendingDue(const Component& owner, CallName name, double& due) const {
  for (uint32_t id = owner.firstCall_; id != Component::kNoCall; id = entries_[id].nextOfOwner) {
    const Entry& e = entries_[id];
    if (e.name == name && e.state == State::Pending) {
      due = e.due;
      return true;
    }
  }
  return false;
}

bool Scheduler::IsPending(const Component& owner, CallName name) const {
  for (uint32_t id = owner.firstCall_; id != Component::kNoCall; id = entries_[id].nextOfOwner) {
    const Entry& e = entries_[id];
    if (e.name == name && e.state == State::Pending) return true;
  }
  return false;
}

bool Scheduler::IsPending(const Component& owner) const {
  for (uint32_t id = owner.firstCall_; id != Component::kNoCall; id = entries_[id].nextOfOwner)
    if (entries_[id].state == State::Pending) return true;
  return false;
}

void Scheduler::DropOwner(Component& owner) {
  // Last made first, so the free list hands the entries out again in the same order as ever.
  while (owner.firstCall_ != Component::kNoCall) {
    uint32_t last = owner.firstCall_;
    while (entries_[last].nextOfOwner != Component::kNoCall) last = entries_[last].nextOfOwner;
    Free(last);
  }
}

size_t Scheduler::pendingCount() const {
  size_t n = 0;
  for (const Entry& e : entries_) n += e.state == State::Pending;
  return n;
}

void Scheduler::RunDue(double now) {
  const uint64_t seqLimit = nextSeq_;
  std::vector<uint32_t> deferred;
  while (!heap_.empty() && heap_.front().due <= now + kDueTolerance) {
    Node n = Pop();
    Entry& e = entries_[n.entry];
    if (n.gen != e.gen || e.state == State::Free) continue;
    if (e.state == State::Cancelled) {
      Free(n.entry);
      continue;
    }
    if (e.due > n.due) {  // re-armed to a later time while queued
      Push(n.entry);
      continue;
    }
    // Repeats get a new seq too, so a call runs at most once per RunDue: due at 1.0 with period
    // 0.1 and now at 1.25, it runs once and its 1.1 turn waits.
    if (e.seq >= seqLimit) {
      deferred.push_back(n.entry);
      continue;
    }
    // Copied out first, because Free clears the owner and the call itself may schedule more and
    // move the entries.
    Component* owner = e.owner;
    CallName name = e.name;
    if (e.period > 0) {
      // Counted from the old due time, not from now, so a late frame does not shift later repeats.
      e.due += e.period;
      e.seq = nextSeq_++;
      Push(n.entry);
    } else {
      Free(n.entry);
    }
    if (auto* call = owner->FindBinding(name)) {
      (*call)(*owner);
    } else {
      Debug::LogError(std::string("scheduled call \"") + std::string(name.str()) +
                      "\" has no method bound to it; bind it in the component's constructor");
    }
  }
  // Requeued only after the loop, which would otherwise keep popping these same due entries.
  for (uint32_t id : deferred) Push(id);
}

}  // namespace platform
