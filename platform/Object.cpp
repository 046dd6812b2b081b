/*
 * Keeps the object tree, its transforms and the life cycle of components. Activation runs down the
 * tree through RefreshActive, which wakes components and passes each change to SetLive, where
 * OnEnable and OnDisable are called. Changes of placement end in Touch, which stamps a version
 * that WorldVersion gathers up the parents; changes of structure raise a world counter and then
 * mark the ancestors with it. An object can share one memory block with its components: Make sets
 * the room aside, and ReserveComponents and CopyIn carve it up from the front.
 */
#include "platform/Object.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <ostream>

#include "platform/Herd.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace platform {

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const { return gameObject->parent_ ? &gameObject->parent_->transform : nullptr; }

int Transform::childCount() const { return static_cast<int>(gameObject->children_.size()); }

Transform* Transform::GetChild(int index) const {
  GameObject* child = gameObject->GetChild(index);
  return child ? &child->transform : nullptr;
}

Transform* Transform::Find(std::string_view childName) const {
  for (GameObject* c : gameObject->children_)
    if (c->name == childName) return &c->transform;
  return nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  gameObject->SetParent(newParent ? newParent->gameObject : nullptr, worldPositionStays);
}

// Call this after the new placement is written, since a runner's row is refreshed from here. Only
// this transform's version changes; children are not visited and see the move through
// WorldVersion.
void Transform::Touch() {
  place_->version = gameObject->world_->NextTransformVersion();
  // The list is a ring: if it kept 4 moves, the fifth would overwrite the first. The counter
  // itself runs on, so it also tells how many moves there have been.
  if (place_->watched) moved_[watchedMoves_++ % kKeptMoves] = this;
  if (place_->holdsColliders) ++colliderMoves_;
  // Someone else moved a runner: its row takes the new placement.
  if (runner_ >= 0) PullIntoHerd();
}

void Transform::PullIntoHerd() {
  if (Herd* h = gameObject->world_->FindService<Herd>()) h->Pull(runner_);
}

// The newest version on the way to the root, so a parent's move counts as a move of this object:
// own 7, parent 12 and grandparent 9 give 12.
uint64_t Transform::WorldVersion() const {
  uint64_t v = place_->version;
  for (const GameObject* a = gameObject->parent_; a; a = a->parent_) v = std::max(v, a->transform.place_->version);
  return v;
}

Vector3 Transform::lossyScale() const { return ChainScale(gameObject->parent_, localScale_); }

Vector3 Transform::TransformPoint(Vector3 local) const {
  // A plain transform skips rotation and scale altogether, so code that changes either must call
  // RefreshPlain, or points would be placed by a stale flag.
  Vector3 p =
      (place_->plain ? local : place_->localRotation * Vector3::Scale(localScale_, local)) + place_->localPosition;
  return ChainToWorld(gameObject->parent_, p);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const { return WorldToChain(gameObject, world); }

void Transform::SetPosition(Vector3 worldPosition) {
  place_->localPosition = WorldToChain(gameObject->parent_, worldPosition);
  Touch();
}

void Transform::SetRotation(Quaternion worldRotation) {
  Transform* par = parent();
  // The parent's turn is taken off first: under a parent at heading 30, a wanted heading of 90 is
  // stored as 60. Inverse only negates the vector part, which is right for unit quaternions alone,
  // hence the normalising.
  place_->localRotation = (par ? par->rotation().Inverse() * worldRotation : worldRotation).Normalized();
  RefreshPlain();
  Touch();
}

void Transform::Rotate(Vector3 eulerDegrees) {
  // A turn about the vertical alone (a horse's heading, every frame) is one axis-angle: the
  // identity factors of the other two axes would change at most the sign of a zero.
  const bool yawOnly = eulerDegrees.x == 0 && eulerDegrees.z == 0;
  const Quaternion turn =
      yawOnly ? Quaternion::AngleAxis(eulerDegrees.y, Vector3::up()) : Quaternion::Euler(eulerDegrees);
  // The turn is multiplied on the right, so it is about the object's own axes. Normalising keeps
  // rounding from building up over many frames.
  place_->localRotation = (place_->localRotation * turn).Normalized();
  RefreshPlain();
  Touch();
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 dir = worldPoint - position();
  // Nearer than about a millionth of a unit there is no usable direction, so the rotation stays as
  // it is.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World* world, std::string n) : name(std::move(n)), world_(world) {}

GameObject::~GameObject() = default;

namespace {
// Rounds up to a whole number of units: 20 bytes in units of 16 become 32, and 0 stays 0.
constexpr size_t RoundToUnit(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }
}  // namespace

std::unique_ptr<GameObject> GameObject::Make(World* world, std::string name, size_t room) {
  const size_t units = RoundToUnit(room, kRoomUnit) / kRoomUnit;
  // The units left are kept in one byte, so more than 255 cannot be recorded; such a request, or
  // one for no room, gets an ordinary object.
  if (units == 0 || units > UINT8_MAX) return std::make_unique<GameObject>(world, std::move(name));
  const size_t at = RoundToUnit(sizeof(GameObject), kRoomUnit);
  void* block = ::operator new(at + units * kRoomUnit);
  GameObject* obj;
  // Until the constructor returns nothing owns the block, and placement new does not free it, so a
  // throw has to release it here.
  try {
    obj = ::new (block) GameObject(world, std::move(name));
  } catch (...) {
    ::operator delete(block);
    throw;
  }
  obj->roomAt_ = static_cast<uint16_t>(at);
  obj->roomLeft_ = static_cast<uint8_t>(units);
  return std::unique_ptr<GameObject>(obj);
}

// Each piece is rounded up by itself, just as ReserveComponents and CopyIn claim it; a plain sum
// of sizes could come out too small. In units of 16, a 24-byte pointer array and a 40-byte
// component need 32 + 48 = 80. Components with a stricter alignment are left out because CopyIn
// never puts them in the block.
size_t GameObject::CopyRoom() const {
  size_t room = RoundToUnit(components_.size() * sizeof(ComponentList::value_type), kRoomUnit);
  for (const auto& c : components_)
    if (c->type_->align <= kRoomUnit) room += RoundToUnit(c->type_->size, kRoomUnit);
  return room;
}

void GameObject::ReserveComponents(size_t n) {
  static_assert(alignof(ComponentList::value_type) <= kRoomUnit);
  const size_t units = RoundToUnit(n * sizeof(ComponentList::value_type), kRoomUnit) / kRoomUnit;
  // The array goes into the block only while the list has no storage, as Place requires; otherwise
  // it comes from the heap.
  if (components_.capacity_ == 0 && units > 0 && units <= roomLeft_) {
    components_.Place(reinterpret_cast<char*>(this) + roomAt_, n);
    roomAt_ = static_cast<uint16_t>(roomAt_ + units * kRoomUnit);
    roomLeft_ = static_cast<uint8_t>(roomLeft_ - units);
    return;
  }
  components_.reserve(n);
}

std::unique_ptr<Component> GameObject::CopyIn(const Component& from) {
  const ComponentType& type = *from.type_;
  const size_t units = RoundToUnit(type.size, kRoomUnit) / kRoomUnit;
  Component* c;
  if (type.align <= kRoomUnit && units <= roomLeft_) {
    // The room is claimed only after the copy has returned, so a copy that throws leaves the
    // counters as they were.
    c = type.copy(from, reinterpret_cast<char*>(this) + roomAt_);
    roomAt_ = static_cast<uint16_t>(roomAt_ + units * kRoomUnit);
    roomLeft_ = static_cast<uint8_t>(roomLeft_ - units);
    // Tells operator delete that this memory goes with the object and must not be freed
    // separately.
    c->inBlock_ = true;
  } else {
    c = type.copy(from, nullptr);
  }
  c->type_ = &type;
  return std::unique_ptr<Component>(c);
}

GameObject* GameObject::GetChild(int index) const {
  assert(index >= 0 && static_cast<size_t>(index) < children_.size() &&
         "GetChild: index past the children of this object; check the scene content");
  // In builds without asserts a bad index ends here and gives null.
  if (index < 0 || static_cast<size_t>(index) >= children_.size()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (GameObject* a = newParent; a; a = a->parent_)
    assert(a != this && "SetParent: an object cannot become a child of its own descendant");
  // The world placement must be read while the old parent is still linked; afterwards the same
  // calls would answer for the new chain.
  Vector3 wp = transform.position();
  Quaternion wr = transform.rotation();
  Vector3 ws = transform.lossyScale();
  ++world_->structureVersion_;
  // Marks the old ancestors before the link is cut; the second call below marks the new ones.
  MarkTreeChanged();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  }
  parent_ = newParent;
  // A new version is needed even if the numbers stay the same. With own version 9, old parent 4
  // and new parent 5, WorldVersion would remain 9 although the object now stands elsewhere.
  transform.Touch();
  if (parent_) parent_->children_.push_back(this);
  MarkTreeChanged();
  if (worldPositionStays) {
    transform.SetPosition(wp);
    transform.SetRotation(wr);
    Vector3 ps = parent_ ? parent_->transform.lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scaled 2 becomes 3 locally; under a parent scaled 0 it
    // stays 6, avoiding a division by zero.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    transform.localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
    transform.RefreshPlain();
    // The scale was written directly, after the touches made by SetPosition and SetRotation, so it
    // needs one of its own.
    transform.Touch();
  }
  // Comes last because it can run Awake and OnEnable, which should find the tree already linked
  // and placed. A root counts as having an active parent.
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

int GameObject::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void GameObject::SetSiblingIndex(int index) {
  if (!parent_) return;
  ++world_->structureVersion_;
  MarkTreeChanged();
  auto& sib = parent_->children_;
  // Mostly an object just made, so the last child: looked for from the end, and moved in one
  // rotation instead of a removal and an insertion (a canvas holds a label a finishing horse).
  const auto at = std::find(sib.rbegin(), sib.rend(), this).base() - 1;
  // Out-of-range indices are pulled in: among 4 siblings, 9 becomes 3 and -2 becomes 0. Moving D
  // to 1 in A B C D gives A D B C; moving A to 2 gives B C A D.
  const auto to = sib.begin() + std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (to < at)
    std::rotate(to, at, at + 1);
  else if (to > at)
    std::rotate(at, at + 1, to + 1);
}

// Stamps this object and its ancestors with the current structure version, so the caller must
// raise that counter first or the mark would look old.
void GameObject::MarkTreeChanged() {
  const uint64_t v = world_->structureVersion_;
  for (GameObject* o = this; o; o = o->parent_) o->treeVersion_ = v;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // An unchanged state ends the walk: below an object that is itself switched off, nothing is
  // visited when its parent comes on.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  ++activeChanges_;
  if (now) {
    // Parents first; on one object, Awake then OnEnable component by component.
    for (size_t i = 0; i < components_.size(); ++i) {
      // Fetched by index on each round, because Awake may attach components and so move the array.
      Component* c = components_[i].get();
      if (!c->awoken_) {
        // Set before the call, so that an Awake which switches its object off and on again is not
        // run twice.
        c->awoken_ = true;
        c->Awake();
      }
      // Awake may have switched the object off, so the current state is asked again rather than
      // the one computed above.
      if (c->enabled_ && activeInHierarchy_) c->SetLive(true);
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(activeInHierarchy_);
  } else {
    // Switching off goes the other way round: children lose their components' live state before
    // the parent's own components do.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(false);
    for (size_t i = 0; i < components_.size(); ++i)
      if (components_[i]->live_) components_[i]->SetLive(false);
  }
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  ++world_->structureVersion_;
  MarkTreeChanged();
  components_.push_back(std::move(c));
  // Registration comes before Awake, so the component is already in the object's list and known to
  // the world when its code first runs. On an inactive object Awake waits for RefreshActive.
  world_->RegisterComponent(raw);
  if (activeInHierarchy_) {
    raw->awoken_ = true;
    raw->Awake();
    if (raw->enabled_ && activeInHierarchy_) raw->SetLive(true);
  }
}

// Calls the bound method on each component that has one, not just the first, and tells whether
// there was any.
bool GameObject::SendMessage(std::string_view method) {
  CallName name(method);
  bool taken = false;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (auto* call = c->FindBinding(name)) {
      (*call)(*c);
      taken = true;
    }
  }
  return taken;
}

// ---------------------------------------------------------------- ComponentList

ComponentList::~ComponentList() {
  // First to last, as the vector did.
  for (uint32_t i = 0; i < size_; ++i) items_[i].~value_type();
  // Storage inside the object's block is not an allocation of its own, so only heap storage is
  // freed.
  if (!inBlock_) ::operator delete(items_);
}

void ComponentList::Place(void* at, size_t n) {
  assert(capacity_ == 0 && size_ == 0 && "ComponentList::Place: only on a fresh list");
  items_ = static_cast<value_type*>(at);
  capacity_ = static_cast<uint32_t>(n);
  inBlock_ = true;
}

// Moves the items to a new heap array, which must hold at least size_ of them. A list that
// outgrows its block stays on the heap from then on.
void ComponentList::MoveTo(size_t capacity) {
  auto* items = static_cast<value_type*>(::operator new(capacity * sizeof(value_type)));
  for (uint32_t i = 0; i < size_; ++i) {
    ::new (&items[i]) value_type(std::move(items_[i]));
    items_[i].~value_type();
  }
  if (!inBlock_) ::operator delete(items_);
  items_ = items;
  capacity_ = static_cast<uint32_t>(capacity);
  inBlock_ = false;
}

void ComponentList::reserve(size_t n) {
  if (n > capacity_) MoveTo(n);
}

void ComponentList::push_back(value_type c) {
  // Doubling gives capacities 1, 2, 4, 8, or 3 then 6 after a reserve of 3, so items are rarely
  // moved.
  if (size_ == capacity_) MoveTo(capacity_ == 0 ? 1 : 2 * size_t{capacity_});
  ::new (&items_[size_]) value_type(std::move(c));
  ++size_;
}

ComponentList::iterator ComponentList::erase(iterator at) {
  assert(at >= begin() && at < end() && "ComponentList::erase: not an item of this list");
  // Later items shift down one place, keeping their order; the emptied last slot is then
  // destroyed. The returned position holds the item that followed, or is the end.
  for (iterator i = at; i + 1 < end(); ++i) *i = std::move(*(i + 1));
  --size_;
  items_[size_].~value_type();
  return at;
}

// ---------------------------------------------------------------- Tag

namespace {
struct TagTable {
  std::mutex mutex;
  std::unordered_map<std::string_view, const std::string*> byText;
  std::deque<std::string> texts;  // deque: the strings never move
};
TagTable& Tags() {
  static TagTable t;
  return t;
}
}  // namespace

// Equal texts give the same string object, which stays at its address, so the reference can be
// kept.
const std::string& Tag::Intern(std::string_view t) {
  TagTable& table = Tags();
  std::lock_guard lock(table.mutex);
  if (auto it = table.byText.find(t); it != table.byText.end()) return *it->second;
  const std::string& kept = table.texts.emplace_back(t);
  // The key must view the kept string, not the argument, whose characters may be gone after the
  // call.
  table.byText.emplace(kept, &kept);
  return kept;
}

const std::string& Tag::Untagged() {
  // Looked up once and remembered, so later calls take no lock on the table.
  static const std::string& untagged = Intern("Untagged");
  return untagged;
}

std::ostream& operator<<(std::ostream& out, const Tag& t) { return out << t.str(); }

// ---------------------------------------------------------------- CallName

namespace {
struct NameTable {
  std::mutex mutex;
  std::unordered_map<std::string, uint32_t> ids;
  std::deque<std::string> names{""};  // deque: views into it stay valid
};
NameTable& Names() {
  static NameTable t;
  return t;
}
}  // namespace

CallName::CallName(std::string_view name) {
  NameTable& t = Names();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(std::string(name));
  if (it != t.ids.end()) {
    id_ = it->second;
    return;
  }
  // The id is the name's index in the deque, which starts with one entry, so the first new name
  // gets 1. Equal names share an id, and FindBinding can compare numbers instead of text.
  id_ = static_cast<uint32_t>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id_);
}

std::string_view CallName::str() const {
  NameTable& t = Names();
  // Another thread may be adding a name while this one indexes the deque. The view stays valid
  // after the lock is released because names are not removed.
  std::lock_guard lock(t.mutex);
  return t.names[id_];
}

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Before it is attached a component has no object; the flag is then only stored, and
  // AttachComponent acts on it later.
  bool shouldLive = enabled_ && gameObject_ && gameObject_->activeInHierarchy_ && !destroyed_;
  if (shouldLive != live_) SetLive(shouldLive);
}

void Component::SetLive(bool live) {
  if (live == live_) return;
  // Set before the hooks run, so that one which calls SetEnabled sees the new state.
  live_ = live;
  ++gameObject_->world_->liveChanges_;
  if (live) {
    OnEnable();
    // OnEnable may have switched the component off again, and then no start is queued.
    if (!started_ && live_) world().QueueStart(this);
  } else {
    OnDisable();
  }
}

const std::function<void(Component&)>* Component::FindBinding(CallName name) const {
  if (!bindings_) return nullptr;
  for (auto& b : bindings_->items)
    if (b.name == name) return &b.call;
  return nullptr;
}

// A list can be shared by several components, so it is not changed in place: a longer copy
// replaces it and this component's hold on the old one is given up.
void Component::AddBinding(Binding b) {
  auto* list = new Bindings;
  if (bindings_) list->items = bindings_->items;
  list->items.push_back(std::move(b));
  Release(bindings_);
  bindings_ = list;
}

void Component::Release(Bindings* list) {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
  // memory order makes other threads' use of the list finish before it is deleted.
  if (list && list->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete list;
}

Component::~Component() { Release(bindings_); }

void Component::operator delete(Component* c, std::destroying_delete_t) {
  // With a destroying delete the destructor has not run yet. The start of the complete object, the
  // flag and the size must be read now, as none can be asked for once it has.
  void* whole = dynamic_cast<void*>(c);
  const bool inBlock = c->inBlock_;
  const size_t size = c->type_ ? c->type_->size : 0;
  c->~Component();
  if (!inBlock) {
    ::operator delete(whole);
    return;
  }
  // Room in its object's block, freed with the object: nothing may touch it meanwhile.
  ASAN_POISON_MEMORY_REGION(whole, size);
  (void)size;
}

void Component::Invoke(CallName name, float delaySeconds) {
  assert(FindBinding(name) && "Invoke: no method bound to this name; call BindCall in the constructor");
  World& w = world();
  // The delay is turned into a time on the world's clock: at 12.5 a delay of 2 falls due at 14.5.
  // The last 0 means the call does not repeat.
  w.scheduler().Schedule(*this, name, w.time() + delaySeconds, 0);
}

void Component::Invoke(std::string_view name, float delaySeconds) { Invoke(CallName(name), delaySeconds); }

void Component::InvokeRepeating(std::string_view name, float delaySeconds, float repeatRate) {
  CallName n(name);
  assert(FindBinding(n) && "InvokeRepeating: no method bound to this name; call BindCall in the constructor");
  assert(repeatRate > 0 && "InvokeRepeating: the rate must be above 0");
  World& w = world();
  // Since 0 would mean a single call, a rate of 0 or less becomes a thousandth of a second when
  // asserts are off.
  w.scheduler().Schedule(*this, n, w.time() + delaySeconds, repeatRate > 0 ? repeatRate : 1e-3);
}

void Component::CancelInvoke(CallName name) { world().scheduler().Cancel(*this, name); }
// Going through CallName enters the text in the name table for good, even if nothing was bound to
// it.
void Component::CancelInvoke(std::string_view name) { CancelInvoke(CallName(name)); }
void Component::CancelInvoke() { world().scheduler().CancelAll(*this); }
bool Component::IsInvoking(CallName name) const { return world().scheduler().IsPending(*this, name); }
bool Component::IsInvoking(std::string_view name) const { return IsInvoking(CallName(name)); }
bool Component::IsInvoking() const { return world().scheduler().IsPending(*this); }

}  // namespace platform
