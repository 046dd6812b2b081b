// The world: every scene object, the frame loop, time, scheduled calls, random numbers,
// the engine services, scene loading and the application notices.
//
// One frame, Tick(frameTime):
//   1. fixed steps for the accumulated time: FixedUpdate of started components, then each
//      service's fixed step (physics contacts); at most maxFixedSteps per frame;
//   2. input: each pointer event goes to the services in input order (interface first,
//      then a tap on the world);
//   3. Start of every component queued for it (also those enabled by another Start);
//   4. Update of every started component that is enabled in an active hierarchy, then the
//      services' passes that stand for many components' Updates (the herd's drive);
//   5. due scheduled calls, then the services' passes that stand for due calls (the herd's
//      slow-down times);
//   6. each service's late step (animation events, particles);
//   7. end of frame: removals, then a scene load;
//   8. the preference store commits this frame's writes.
//
// Structural changes never invalidate a walk: objects are removed only in step 7, and
// loops over objects or components run by index over lists that only grow meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"

namespace platform {

struct PointerEvent {
  enum class Kind { Down, Up, Move };
  Kind kind = Kind::Down;
  Vector2 position;  // screen pixels, origin bottom-left as on the phones
};

// An engine service that takes part in the frame (physics, interface, animation, ...).
class EngineService {
 public:
  virtual ~EngineService() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void LateStep(float /*dt*/) {}
  // Right after every component's Update, and right after the scheduled calls: a service that
  // runs many objects' per-frame logic in one pass takes its place in the frame there.
  virtual void AfterUpdate(float /*dt*/) {}
  virtual void AfterScheduledCalls(double /*now*/) {}
  // True when the event was taken; services are asked in ascending inputOrder().
  virtual bool HandlePointer(const PointerEvent& /*e*/) { return false; }
  virtual int inputOrder() const { return 100; }
  // An object is about to be removed; drop every reference to it.
  virtual void OnObjectDestroyed(GameObject& /*obj*/) {}
};

struct WorldConfig {
  uint64_t seed = 1;
  float fixedDeltaTime = 0.02f;
  int maxFixedSteps = 8;
  int screenWidth = 1080;
  int screenHeight = 1920;
};

struct ApplicationInfo {
  std::string platform = "Linux";
  std::string version = "1.0";
  std::string identifier = "com.paddock.game";
  int targetFrameRate = -1;
  bool keepAwake = false;
};

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world game code runs in: the last one to run a frame or a notice, or the newest one
  // made; when that one ends, the newest one still alive (null when none is).
  static World& Current();
  static World* CurrentOrNull();

  // --- objects
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Deep copy of `original` and its children with their components. The copy takes the
  // original's activeSelf: a hidden template gives a hidden copy whose components have
  // not had their Awake.
  GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          GameObject* parent = nullptr);
  template <class T>
  T* Instantiate(const T& component, Vector3 position, Quaternion rotation, GameObject* parent = nullptr);
  void Destroy(GameObject* obj);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* obj);
  // The first active object with that name, or null.
  GameObject* Find(std::string_view name) const;
  template <class T>
  T* FindObjectOfType() const;
  size_t objectCount() const { return objects_.size(); }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // --- scenes
  void RegisterScene(int buildIndex, std::function<void(World&)> builder);
  // Replaces every object not kept with DontDestroyOnLoad at the end of the frame.
  void LoadScene(int buildIndex);
  // Builds the scene now; for start-up, before the first frame.
  void LoadSceneNow(int buildIndex);
  int activeScene() const { return activeScene_; }

  // --- frame
  void Tick(float frameTime);
  void PushPointer(PointerEvent e) { pointerQueue_.push_back(e); }
  // Application notices reach every component enabled in an active hierarchy; then the
  // preference store makes a durable commit, so what the hooks wrote is in it.
  void Pause(bool paused);
  void Focus(bool focused);
  // The quit notice, a durable commit, then every object is removed (its disable hooks
  // run), then a second durable commit. The world is empty afterwards.
  void Quit();
  bool quitting() const { return quit_; }

  // --- time
  double time() const { return time_; }
  // The current step's length: the frame time, or the fixed step inside FixedUpdate.
  float deltaTime() const { return inFixedStep_ ? config_.fixedDeltaTime : deltaTime_; }
  float fixedDeltaTime() const { return config_.fixedDeltaTime; }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t fixedStepCount() const { return fixedStepCount_; }
  // Moves on whenever an object is made or removed, changes parent or sibling place, or
  // gains or loses a component: services that cache a walk of the tree rebuild it then.
  uint64_t structureVersion() const { return structureVersion_; }
  // The next value of the count behind Transform::version(), one per world.
  uint64_t NextTransformVersion() { return ++transformVersion_; }
  uint64_t transformVersion() const { return transformVersion_; }

  Rng& random() { return rng_; }
  Scheduler& scheduler() { return scheduler_; }
  ApplicationInfo& application() { return app_; }
  int screenWidth() const { return config_.screenWidth; }
  int screenHeight() const { return config_.screenHeight; }
  void SetScreenSize(int width, int height) {
    config_.screenWidth = width;
    config_.screenHeight = height;
  }

  // A component whose Update a service runs in its own pass (the herd's drivers) leaves the
  // world's Update walk, and comes back to it when the service lets it go; the walk's list is
  // rebuilt at the end of the frame.
  void SetUpdatedByService(Component* c, bool byService);

  // --- services: one of each type, made on first use.
  template <class T>
  T& Service();
  template <class T>
  T* FindService() const;

 private:
  friend class GameObject;
  friend class Component;
  void RegisterComponent(Component* c);
  void QueueStart(Component* c);
  GameObject* CloneTree(const GameObject& original, GameObject* parent, CloneMap& map, std::vector<GameObject*>& made);
  // With `room` bytes for components in the object's block (GameObject::Make).
  GameObject* CreateObject(std::string name, GameObject* parent, size_t room);
  void DestroyNow(GameObject* obj);
  void RemoveObject(GameObject* obj);
  // Its place in the lists reads as null from now on.
  void DropComponent(const Component& c);
  void EndOfFrame();
  void Broadcast(const std::function<void(Component&)>& fn);
  // Closes the holes that removals left once they are many (or `now`), and rebuilds the
  // Update lists when a component moved between the world's walk and a service's.
  void Compact(bool now = false);
  void RebuildUpdaters();

  WorldConfig config_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; null where removed
  // The ones with an Update (a FixedUpdate), in creation order, and beside them their places
  // in components_. The frame walks the components themselves; a removed one is found by its
  // place and reads as null, so the lists need no rebuild when something goes.
  struct Updaters {
    std::vector<Component*> components;
    std::vector<uint32_t> places;
    size_t holes = 0;  // nulls
    void Add(Component* c, uint32_t place) {
      components.push_back(c);
      places.push_back(place);
    }
    void Drop(uint32_t place);
    void Clear() {
      components.clear();
      places.clear();
      holes = 0;
    }
  };
  Updaters updaters_;
  Updaters fixedUpdaters_;
  // Moves on whenever a component starts or stops being enabled in an active hierarchy.
  uint64_t liveChanges_ = 0;
  // The Update list's entries that were live when a whole walk found them, with their places in
  // that list: while the count above stands, the others are still not live, and a frame walks
  // these alone. Most of a game's Updates sit on hidden panels and templates.
  struct LiveUpdater {
    Component* component;
    size_t spot;
  };
  std::vector<LiveUpdater> liveUpdaters_, nextLiveUpdaters_;
  uint64_t liveUpdatersAt_ = 0;
  bool liveUpdatersValid_ = false;
  void RunUpdates();
  size_t removedComponents_ = 0;
  bool updatersStale_ = false;
  // The places of the components handed to a service's pass or back in this frame: the Update
  // list takes them out or in at the end of the frame, where a rebuild of the list would.
  std::vector<uint32_t> handedOver_;
  void TakeHandovers();
  std::vector<Component*> startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::unordered_set<const GameObject*> removedThisBatch_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<PointerEvent> pointerQueue_;
  std::map<int, std::function<void(World&)>> scenes_;
  std::map<std::type_index, std::unique_ptr<EngineService>> services_;
  std::vector<EngineService*> serviceOrder_;
  // Of those, in the same order, the ones that have something to do in each pass of a frame.
  std::vector<EngineService*> fixedSteppers_, afterUpdaters_, afterCallers_, lateSteppers_;
  // The services by a number per type, the same in every world: the engine looks its services
  // up every frame, and a type_index compare costs a string compare of the type names.
  static size_t NextServiceSlot();
  template <class T>
  static size_t ServiceSlot() {
    static const size_t slot = NextServiceSlot();
    return slot;
  }
  std::vector<EngineService*> serviceBySlot_;
  Scheduler scheduler_;
  Rng rng_;
  ApplicationInfo app_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  double time_ = 0;
  double fixedAccumulator_ = 0;
  float deltaTime_ = 0;
  uint64_t frameCount_ = 0;
  uint64_t fixedStepCount_ = 0;
  uint64_t structureVersion_ = 0;
  uint64_t transformVersion_ = 0;
  bool inFixedStep_ = false;
  bool quit_ = false;
};

template <class T>
T* World::Instantiate(const T& component, Vector3 position, Quaternion rotation, GameObject* parent) {
  const GameObject& src = *component.gameObject();
  GameObject* copy = Instantiate(src, position, rotation, parent);
  // The copy's component sits at the same index as the original's.
  for (size_t i = 0; i < src.components().size(); ++i)
    if (src.components()[i].get() == &component) return static_cast<T*>(copy->components()[i].get());
  return nullptr;
}

template <class T>
T* World::FindObjectOfType() const {
  for (Component* c : components_)
    if (c && c->isActiveAndEnabled())
      if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

template <class T>
T& World::Service() {
  if (T* found = FindService<T>()) return *found;
  auto made = std::make_unique<T>(*this);
  T& ref = *made;
  serviceOrder_.push_back(made.get());
  // A pass the service does not override does nothing: the frame does not call it there.
  if (!std::is_same_v<decltype(&T::FixedStep), void (EngineService::*)(float)>) fixedSteppers_.push_back(made.get());
  if (!std::is_same_v<decltype(&T::AfterUpdate), void (EngineService::*)(float)>) afterUpdaters_.push_back(made.get());
  if (!std::is_same_v<decltype(&T::AfterScheduledCalls), void (EngineService::*)(double)>)
    afterCallers_.push_back(made.get());
  if (!std::is_same_v<decltype(&T::LateStep), void (EngineService::*)(float)>) lateSteppers_.push_back(made.get());
  const size_t slot = ServiceSlot<T>();
  if (slot >= serviceBySlot_.size()) serviceBySlot_.resize(slot + 1, nullptr);
  serviceBySlot_[slot] = made.get();
  services_.emplace(typeid(T), std::move(made));
  return ref;
}

template <class T>
T* World::FindService() const {
  const size_t slot = ServiceSlot<T>();
  return slot < serviceBySlot_.size() ? static_cast<T*>(serviceBySlot_[slot]) : nullptr;
}

// Game-facing time, read from the current world.
class Time {
 public:
  static float deltaTime() { return World::Current().deltaTime(); }
  static float fixedDeltaTime() { return World::Current().fixedDeltaTime(); }
  static double time() { return World::Current().time(); }
  static uint64_t frameCount() { return World::Current().frameCount(); }
};

}  // namespace platform
