// Scene objects, their transforms and their components.
//
// Life cycle, as the game relies on it:
//   Awake       once, when the component first becomes part of an active hierarchy
//               (at AddComponent on an active object, otherwise at its first activation);
//   OnEnable    each time it becomes enabled in an active hierarchy, right after Awake the
//               first time; on activation parents run before their children, and on one
//               object each component runs Awake then OnEnable before the next component;
//   Start       once, in the start phase of the next frame, before its first Update; only
//               for components that are enabled then;
//   Update      every frame; FixedUpdate every fixed step (0.02 s);
//   OnDisable   each time it stops being enabled in an active hierarchy, and before
//               destruction; on deactivation children run before their parents;
//   OnDestroy   at the end of the frame in which Destroy was called, after OnDisable,
//               children first; only for components that had their Awake.
// Application notices (pause, focus, quit), contacts and taps reach only components that
// are enabled in an active hierarchy.
#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

namespace platform {

class Component;
class GameObject;
class World;
struct ComponentType;
class Collider;
struct Collision;

// While Instantiate copies a tree, maps every original object and component to its copy,
// so that references inside the copied tree can be pointed at the copy.
class CloneMap {
 public:
  void Add(const void* original, void* copy) { map_[original] = copy; }
  // Points `ref` at the copy when it refers into the copied tree; leaves it otherwise.
  template <class T>
  void Remap(T*& ref) const {
    if (!ref) return;
    auto it = map_.find(static_cast<const void*>(ref));
    if (it != map_.end()) ref = static_cast<T*>(it->second);
  }
  template <class T>
  void Remap(std::vector<T*>& refs) const {
    for (auto& r : refs) Remap(r);
  }

 private:
  std::unordered_map<const void*, void*> map_;
};

// A transform's local position and rotation, whether the rotation and scale are plain, and
// its version.
struct LocalPlacement {
  Vector3 localPosition{};
  Quaternion localRotation{};
  bool plain = true;
  bool watched = false;         // see Transform::watchedMoves
  bool holdsColliders = false;  // see Transform::colliderMoves
  uint64_t version = 0;
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : gameObject(owner) {}

  GameObject* const gameObject;

  Vector3 localPosition() const { return place_->localPosition; }
  Quaternion localRotation() const { return place_->localRotation; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return place_->localRotation.eulerAngles(); }
  void SetLocalPosition(Vector3 p) {
    place_->localPosition = p;
    Touch();
  }
  void SetLocalRotation(Quaternion q) {
    place_->localRotation = q.Normalized();
    RefreshPlain();
    Touch();
  }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    RefreshPlain();
    Touch();
  }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 lossyScale() const;
  void SetPosition(Vector3 worldPosition);
  void SetRotation(Quaternion worldRotation);
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  // Rotates about this object's own axes.
  void Rotate(Vector3 eulerDegrees);
  void Rotate(float xDeg, float yDeg, float zDeg) { Rotate({xDeg, yDeg, zDeg}); }
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform& target) { LookAt(target.position()); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse() * world; }

  Transform* parent() const;
  int childCount() const;
  Transform* GetChild(int index) const;
  // The first direct child with that name, or null.
  Transform* Find(std::string_view childName) const;
  void SetParent(Transform* newParent, bool worldPositionStays = true);

  // Grows whenever this transform's local placement or its parent changes; the largest of
  // them along the parents grows whenever the world placement may have changed, so a cache
  // of something placed in the world (a static collider's shape) keeps it to know when it
  // is stale.
  uint64_t version() const { return place_->version; }
  uint64_t WorldVersion() const;
  // Counts the changes of watched transforms, in every world (worlds run on one thread): a
  // service keeping the versions of many (the interface's objects) knows that none of them
  // changed while the count stands, and which did from the last kKeptMoves changes.
  void SetWatched(bool watched) { place_->watched = watched; }
  static uint64_t watchedMoves() { return watchedMoves_; }
  static constexpr uint64_t kKeptMoves = 256;
  // The watched transform whose change moved the count from `n`.
  static const Transform* Moved(uint64_t n) { return moved_[n % kKeptMoves]; }
  // Counts the changes of the transforms that placed colliders hang from (the physics service
  // marks a collider's object and its parents when it places it), in every world: while the
  // count stands, no collider placed since has moved. A mark is never taken back; a marked
  // transform that no longer holds one costs a placing check, not a wrong shape.
  void WatchForColliders() { place_->holdsColliders = true; }
  static uint64_t colliderMoves() { return colliderMoves_; }
  // For a writer of placements that does not go through Touch (the herd's rows).
  static void CountColliderMove() { ++colliderMoves_; }

  // The parents' part of a placement, from `parent` up to the root: what position(),
  // rotation() and lossyScale() do with an object's local value, and the parent's
  // InverseTransformPoint, for a caller that keeps the local value apart from the object
  // (the herd's rows). `plain`, when given, says whether every parent is plain.
  static Vector3 ChainToWorld(const GameObject* parent, Vector3 local, bool* plain = nullptr);
  static Quaternion ChainRotation(const GameObject* parent, Quaternion local);
  static Vector3 ChainScale(const GameObject* parent, Vector3 local);
  static Vector3 WorldToChain(const GameObject* parent, Vector3 world);
  // One level of a chain: a point from a level's own space into its parent's, and back (a
  // plain level only moves it). The walks above and the herd's copies of chains share them.
  // By reference: a plain level's rotation and scale are not read at all.
  static Vector3 UpOneLevel(Vector3 p, const Vector3& position, const Quaternion& rotation, const Vector3& scale,
                            bool plain) {
    return (plain ? p : rotation * Vector3::Scale(scale, p)) + position;
  }
  static Vector3 DownOneLevel(Vector3 p, const Vector3& position, const Quaternion& rotation, const Vector3& scale,
                              bool plain) {
    p = p - position;
    if (plain) return p;
    p = rotation.Inverse() * p;
    auto safeDiv = [](float x, float by) { return by != 0 ? x / by : 0.0f; };
    return {safeDiv(p.x, scale.x), safeDiv(p.y, scale.y), safeDiv(p.z, scale.z)};
  }

 private:
  friend class GameObject;
  friend class World;
  friend class Herd;
  void Touch();
  void PullIntoHerd();
  static inline uint64_t watchedMoves_ = 0;
  static inline const Transform* moved_[kKeptMoves] = {};
  static inline uint64_t colliderMoves_ = 0;
  // Neither turned nor scaled: most parents (a track, a rig, a container). World-space
  // walks then only add the offset; kept in step by every write of rotation or scale.
  void RefreshPlain() {
    const Quaternion& q = place_->localRotation;
    place_->plain = q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0 && localScale_ == Vector3::one();
  }
  // Where the placement is kept: here, or in the herd's row while the object runs there (a
  // runner's frame then never reaches its object).
  LocalPlacement own_;
  LocalPlacement* place_ = &own_;
  Vector3 localScale_{1, 1, 1};
  int32_t runner_ = -1;  // the row of the herd this object runs in, or -1
};

// An object's tag. A game has a handful of them, each kept once for the whole program, so
// that a stable of thousands of horses holds a word per horse for it, not a string.
class Tag {
 public:
  Tag() : text_(&Untagged()) {}
  explicit Tag(std::string_view t) : text_(&Intern(t)) {}
  Tag& operator=(std::string_view t) {
    text_ = &Intern(t);
    return *this;
  }
  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }
  friend bool operator==(const Tag& a, const Tag& b) { return a.text_ == b.text_; }
  friend bool operator==(const Tag& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const Tag& a, const char* b) { return *a.text_ == b; }
  friend bool operator==(const Tag& a, const std::string& b) { return *a.text_ == b; }
  friend std::ostream& operator<<(std::ostream& out, const Tag& t);

 private:
  static const std::string& Intern(std::string_view t);
  static const std::string& Untagged();
  const std::string* text_;
};

// An object's components in the order they were added, read like the vector it was. A copy's
// list lies in the copy's block (GameObject::ReserveComponents): a horse's five pointers are no
// heap block of their own.
class ComponentList {
 public:
  using value_type = std::unique_ptr<Component>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  ComponentList() = default;
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;
  ~ComponentList();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  value_type& operator[](size_t i) {
    assert(i < size_ && "ComponentList: index past the end");
    return items_[i];
  }
  const value_type& operator[](size_t i) const {
    assert(i < size_ && "ComponentList: index past the end");
    return items_[i];
  }
  iterator begin() { return items_; }
  iterator end() { return items_ + size_; }
  const_iterator begin() const { return items_; }
  const_iterator end() const { return items_ + size_; }

  void push_back(value_type c);
  // Removes one, keeping the order of the rest (its component goes).
  iterator erase(iterator at);
  void reserve(size_t n);

 private:
  friend class GameObject;
  // Room for `n` items at `at`, which the list never frees (a fresh list only).
  void Place(void* at, size_t n);
  void MoveTo(size_t capacity);

  value_type* items_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ : 31 = 0;
  bool inBlock_ : 1 = false;
};

class GameObject {
 public:
  GameObject(World* world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  // An object made with `room` bytes after it in its heap block, for the copies of a template's
  // components (CopyIn): a horse is one block instead of six, without six blocks' headers and
  // size-class rounding. The block goes when the object goes.
  static std::unique_ptr<GameObject> Make(World* world, std::string name, size_t room = 0);
  // Unsized: an object's block may be larger than the object.
  static void operator delete(void* p) { ::operator delete(p); }

  std::string name;
  Tag tag;
  Transform transform{this};

  World& world() const { return *world_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  // Counts the objects whose activeInHierarchy changed, in every world: a service keeping
  // closed objects to see when one opens reads them only after the count moved.
  static uint64_t activeChanges() { return activeChanges_; }
  bool CompareTag(std::string_view t) const { return tag == t; }
  // An object is destroyed at the end of the frame in which Destroy was called.
  bool destroyed() const { return destroyPending_; }

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* GetChild(int index) const;
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  // Place among the parent's children: later siblings draw on top.
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const ComponentList& components() const { return components_; }
  // The room a copy's list and copies of this object's components take in its block.
  size_t CopyRoom() const;
  // Room in the list for `n` components, in the block while it has room.
  void ReserveComponents(size_t n);
  // A copy of `from` (a component of a template), in this object's block while it has room.
  std::unique_ptr<Component> CopyIn(const Component& from);
  // Runs the method bound to `method` (see Component::BindCall) on every component of this
  // object that has one; animation events and scene bindings arrive this way. Returns
  // whether any component took it.
  bool SendMessage(std::string_view method);
  // The world's structureVersion() at the last structural change at or below this object
  // (an object made or removed, a parent or sibling place changed, a component added or
  // removed): a service that caches a walk of one subtree rebuilds it only when its root's
  // value moved, not on every change elsewhere in the world.
  uint64_t treeVersion() const { return treeVersion_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  void AttachComponent(std::unique_ptr<Component> c);
  void RefreshActive(bool parentActive);
  // Stamps this object and every ancestor with the current structure version.
  void MarkTreeChanged();

  World* world_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  ComponentList components_;
  uint32_t worldIndex_ = 0;
  bool activeSelf_ : 1 = true;
  bool activeInHierarchy_ : 1 = true;
  bool destroyPending_ : 1 = false;
  bool dontDestroyOnLoad_ : 1 = false;
  // The block's room for components: where the next copy goes (bytes from the object) and how
  // much is left (in kRoomUnit steps); none for an object made alone. Packed at the
  // alignment of a pointer: components hold pointers, and one aligned more takes a block of
  // its own.
  uint8_t roomLeft_ = 0;
  uint16_t roomAt_ = 0;
  static constexpr size_t kRoomUnit = alignof(void*);
  uint64_t treeVersion_ = 0;
  static inline uint64_t activeChanges_ = 0;
};

inline Vector3 Transform::ChainToWorld(const GameObject* parent, Vector3 p, bool* plain) {
  bool all = true;
  for (const GameObject* a = parent; a; a = a->parent_) {
    const Transform& t = a->transform;
    const LocalPlacement& tp = *t.place_;
    all &= tp.plain;
    p = UpOneLevel(p, tp.localPosition, tp.localRotation, t.localScale_, tp.plain);
  }
  if (plain) *plain = all;
  return p;
}

inline Quaternion Transform::ChainRotation(const GameObject* parent, Quaternion q) {
  for (const GameObject* a = parent; a; a = a->parent_)
    if (!a->transform.place_->plain) q = a->transform.place_->localRotation * q;
  return q;
}

inline Vector3 Transform::ChainScale(const GameObject* parent, Vector3 s) {
  for (const GameObject* a = parent; a; a = a->parent_)
    if (!a->transform.place_->plain) s = Vector3::Scale(a->transform.localScale_, s);
  return s;
}

inline Vector3 Transform::WorldToChain(const GameObject* parent, Vector3 p) {
  // From the root down to `parent`; chains are a few objects long, so each level is found by
  // walking up again rather than kept.
  int depth = 0;
  for (const GameObject* a = parent; a; a = a->parent_) ++depth;
  for (int level = depth - 1; level >= 0; --level) {
    const GameObject* a = parent;
    for (int k = 0; k < level; ++k) a = a->parent_;
    const Transform& t = a->transform;
    const LocalPlacement& tp = *t.place_;
    p = DownOneLevel(p, tp.localPosition, tp.localRotation, t.localScale_, tp.plain);
  }
  return p;
}

// In the header: read several times per horse per frame, and a Vector3 handed back from
// another unit goes through memory in a way that stalls the load that follows.
inline Vector3 Transform::position() const { return ChainToWorld(gameObject->parent_, place_->localPosition); }

inline Quaternion Transform::rotation() const { return ChainRotation(gameObject->parent_, place_->localRotation); }

// An interned name of a scheduled call; a name is looked up once, when it is first used.
class CallName {
 public:
  CallName() = default;
  explicit CallName(std::string_view name);
  uint32_t id() const { return id_; }
  std::string_view str() const;
  bool operator==(const CallName&) const = default;

 private:
  uint32_t id_ = 0;
};

// What copying a component needs of its class: a copy made at `at` (room in an object's block)
// or, with `at` null, in a block of its own; and the room it takes.
struct ComponentType {
  Component* (*copy)(const Component& from, void* at);
  size_t size;
  size_t align;
};

class Component {
 public:
  Component() = default;
  // Copies carry the component's own fields and call bindings, never its engine state:
  // a clone starts its life cycle afresh.
  Component(const Component& other)
      : bindings_(other.bindings_),
        enabled_(other.enabled_),
        hasUpdate_(other.hasUpdate_),
        hasFixedUpdate_(other.hasFixedUpdate_) {
    if (bindings_) bindings_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  Component& operator=(const Component&) = delete;
  virtual ~Component();
  // Destroys the component, and frees its memory unless that is room in its object's block,
  // which goes with the object (in a sanitizer build the dead component's bytes are poisoned
  // there, so a use after it is gone is still caught).
  void operator delete(Component* c, std::destroying_delete_t);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(Collision& /*collision*/) {}
  virtual void OnMouseDown() {}
  // After Instantiate copied a tree: point references into the template at the copy.
  virtual void OnCloned(const CloneMap& /*map*/) {}

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const { return gameObject_->transform; }
  World& world() const { return gameObject_->world(); }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const { return live_; }
  bool HasBinding(std::string_view name) const { return FindBinding(CallName(name)) != nullptr; }
  bool started() const { return started_; }

  template <class T>
  T* GetComponent() const {
    return gameObject_->GetComponent<T>();
  }

  // Scheduled calls of this component, by name. A name must be bound first.
  void Invoke(std::string_view name, float delaySeconds);
  void Invoke(CallName name, float delaySeconds);
  void InvokeRepeating(std::string_view name, float delaySeconds, float repeatRate);
  void CancelInvoke(std::string_view name);
  void CancelInvoke(CallName name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking(CallName name) const;
  bool IsInvoking() const;

 protected:
  // Binds a scheduled-call name to a method, usually in the constructor.
  template <class T>
  void BindCall(std::string_view name, void (T::*method)()) {
    Binding b{CallName(name), [method](Component& c) { (static_cast<T&>(c).*method)(); }};
    AddBinding(std::move(b));
  }

 private:
  friend class GameObject;
  friend class World;
  friend class Scheduler;
  friend class Herd;
  struct Binding {
    CallName name;
    std::function<void(Component&)> call;
  };
  const std::function<void(Component&)>* FindBinding(CallName name) const;
  void AddBinding(Binding b);
  void SetLive(bool live);

  // Bound in the constructor and the same on every copy: copies share the list, and a
  // binding added later gives this component a list of its own. Counted by hand: a word on
  // every component instead of a shared_ptr's two.
  struct Bindings {
    std::atomic<int> refs{1};
    std::vector<Binding> items;
  };
  static void Release(Bindings* list);
  Bindings* bindings_ = nullptr;
  const ComponentType* type_ = nullptr;  // set by AddComponent and kept by every copy
  GameObject* gameObject_ = nullptr;
  // Every horse, label and widget is one of these: the engine state is kept to a few words.
  uint32_t worldIndex_ = 0;
  // The first of the scheduler entries owned by this component, chained through the entries
  // in the order they were made (most components own none, and a list would cost each of
  // them three words).
  uint32_t firstCall_ = kNoCall;
  static constexpr uint32_t kNoCall = UINT32_MAX;
  bool enabled_ : 1 = true;
  bool live_ : 1 = false;  // enabled in an active hierarchy
  bool awoken_ : 1 = false;
  bool started_ : 1 = false;
  bool startQueued_ : 1 = false;
  bool destroyed_ : 1 = false;
  // Whether the class overrides Update / FixedUpdate: the frame walks only those.
  bool hasUpdate_ : 1 = true;
  bool hasFixedUpdate_ : 1 = true;
  bool updatedByService_ : 1 = false;  // see World::SetUpdatedByService
  bool inBlock_ : 1 = false;           // made in its object's block (GameObject::CopyIn)
};

template <class T>
inline constexpr ComponentType kComponentType{[](const Component& from, void* at) -> Component* {
                                                const T& t = static_cast<const T&>(from);
                                                return at ? ::new (at) T(t) : new T(t);
                                              },
                                              sizeof(T), alignof(T)};

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from Component");
  static_assert(alignof(T) <= alignof(std::max_align_t), "AddComponent<T>: T is over-aligned");
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  c->type_ = &kComponentType<T>;
  // A class that does not override a hook finds the base's member: its type names Component.
  c->hasUpdate_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  c->hasFixedUpdate_ = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
  AttachComponent(std::move(c));
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* child : children_)
    if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (auto* child : children_) {
    auto sub = child->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

}  // namespace platform
