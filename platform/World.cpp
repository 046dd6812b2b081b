#include "platform/World.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "platform/Log.h"
#include "platform/Prefs.h"

namespace platform {

namespace {
// Every live world, oldest first. The current one is the last to run a frame or a notice, or
// the newest one made; when it ends, the newest still alive takes over, whatever order the
// worlds end in.
std::vector<World*>& LiveWorlds() {
  static std::vector<World*> worlds;
  return worlds;
}
World* gCurrent = nullptr;
constexpr double kStepTolerance = 1e-9;
// Room a frame's passing lists keep between frames; more is given back once used.
constexpr size_t kKeptRoom = 4096;

// A list that a burst grew to several times what it holds now (the labels of thousands of horses
// crossing the line together, gone a second later) gives the room back.
template <class V>
void GiveBackRoom(V& list) {
  if (list.capacity() > kKeptRoom && list.capacity() > 2 * list.size()) list.shrink_to_fit();
}
}  // namespace

World::World(WorldConfig config) : config_(config), rng_(config.seed) {
  LiveWorlds().push_back(this);
  gCurrent = this;
}

World::~World() {
  // Tear down without hooks: the game already had its quit notice, or never ran.
  for (auto& obj : objects_)
    for (auto& c : obj->components_) scheduler_.DropOwner(*c);
  services_.clear();
  serviceBySlot_.clear();
  objects_.clear();
  auto& live = LiveWorlds();
  live.erase(std::find(live.begin(), live.end(), this));
  if (gCurrent == this) gCurrent = live.empty() ? nullptr : live.back();
}

size_t World::NextServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

World& World::Current() {
  assert(gCurrent && "no world: create a platform::World before running game code");
  return *gCurrent;
}

World* World::CurrentOrNull() { return gCurrent; }

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(std::string name, GameObject* parent) {
  return CreateObject(std::move(name), parent, 0);
}

GameObject* World::CreateObject(std::string name, GameObject* parent, size_t room) {
  auto obj = GameObject::Make(this, std::move(name), room);
  GameObject* raw = obj.get();
  ++structureVersion_;
  raw->transform.Touch();
  raw->worldIndex_ = static_cast<uint32_t>(objects_.size());
  objects_.push_back(std::move(obj));
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
  }
  raw->MarkTreeChanged();
  return raw;
}

void World::RegisterComponent(Component* c) {
  const auto at = static_cast<uint32_t>(components_.size());
  c->worldIndex_ = at;
  components_.push_back(c);
  if (c->hasUpdate_ && !c->updatedByService_) updaters_.Add(c, at);
  if (c->hasFixedUpdate_) fixedUpdaters_.Add(c, at);
  liveUpdatersValid_ = false;
}

void World::Updaters::Drop(uint32_t place) {
  auto it = std::lower_bound(places.begin(), places.end(), place);
  if (it == places.end() || *it != place) return;
  Component*& entry = components[static_cast<size_t>(it - places.begin())];
  if (entry) ++holes;
  entry = nullptr;
}

void World::SetUpdatedByService(Component* c, bool byService) {
  if (c->updatedByService_ == byService) return;
  c->updatedByService_ = byService;
  if (c->hasUpdate_) handedOver_.push_back(c->worldIndex_);
}

// A component a service took leaves a hole in the Update list; one it gave back fills its hole,
// or is put in at its place. No walk is under way, and the list is as a rebuild would make it
// but for holes.
void World::TakeHandovers() {
  for (const uint32_t place : handedOver_) {
    Component* c = components_[place];
    if (!c) continue;  // removed since
    const bool walked = !c->updatedByService_;
    auto& list = updaters_;
    auto it = std::lower_bound(list.places.begin(), list.places.end(), place);
    const auto k = it - list.places.begin();
    if (it != list.places.end() && *it == place) {
      Component*& entry = list.components[static_cast<size_t>(k)];
      if (walked && !entry) {
        entry = c;
        --list.holes;
        liveUpdatersValid_ = false;
      } else if (!walked && entry) {
        // The kept live entries may hold it: a walk must not find it again if it comes back.
        entry = nullptr;
        ++list.holes;
        liveUpdatersValid_ = false;
      }
    } else if (walked) {
      list.places.insert(it, place);
      list.components.insert(list.components.begin() + k, c);
      liveUpdatersValid_ = false;
    }
  }
  handedOver_.clear();
}

void World::QueueStart(Component* c) {
  if (c->startQueued_) return;
  c->startQueued_ = true;
  startQueue_.push_back(c);
}

GameObject* World::CloneTree(const GameObject& original, GameObject* parent, CloneMap& map,
                             std::vector<GameObject*>& made) {
  // One heap block for the copy and its components.
  GameObject* copy = CreateObject(original.name, nullptr, original.CopyRoom());
  copy->tag = original.tag;
  copy->activeSelf_ = original.activeSelf_;
  copy->activeInHierarchy_ = false;  // activated once the whole tree exists
  copy->transform.place_->localPosition = original.transform.place_->localPosition;
  copy->transform.place_->localRotation = original.transform.place_->localRotation;
  copy->transform.localScale_ = original.transform.localScale_;
  copy->transform.place_->plain = original.transform.place_->plain;
  copy->transform.Touch();
  if (parent) {
    copy->parent_ = parent;
    parent->children_.push_back(copy);
  }
  copy->MarkTreeChanged();
  map.Add(&original, copy);
  map.Add(&original.transform, &copy->transform);
  made.push_back(copy);
  // Exactly the template's count: a horse keeps no spare room, and grows by no steps.
  copy->ReserveComponents(original.components_.size());
  for (auto& c : original.components_) {
    std::unique_ptr<Component> cc = copy->CopyIn(*c);
    cc->gameObject_ = copy;
    map.Add(c.get(), cc.get());
    Component* raw = cc.get();
    ++structureVersion_;
    copy->MarkTreeChanged();
    copy->components_.push_back(std::move(cc));
    RegisterComponent(raw);
  }
  for (GameObject* child : original.children_) CloneTree(*child, copy, map, made);
  return copy;
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
  CloneMap map;
  std::vector<GameObject*> made;
  GameObject* root = CloneTree(original, parent, map, made);
  for (GameObject* obj : made)
    for (auto& c : obj->components_) c->OnCloned(map);
  root->RefreshActive(parent ? parent->activeInHierarchy_ : true);
  return root;
}

GameObject* World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, GameObject* parent) {
  CloneMap map;
  std::vector<GameObject*> made;
  GameObject* root = CloneTree(original, parent, map, made);
  root->transform.SetPosition(position);
  root->transform.SetRotation(rotation);
  for (GameObject* obj : made)
    for (auto& c : obj->components_) c->OnCloned(map);
  root->RefreshActive(parent ? parent->activeInHierarchy_ : true);
  return root;
}

void World::Destroy(GameObject* obj) {
  if (!obj || obj->destroyPending_) return;
  obj->destroyPending_ = true;
  destroyQueue_.push_back(obj);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  componentDestroyQueue_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  while (obj->parent_) obj = obj->parent_;
  obj->dontDestroyOnLoad_ = true;
}

GameObject* World::Find(std::string_view name) const {
  for (auto& obj : objects_)
    if (obj->activeInHierarchy_ && obj->name == name) return obj.get();
  return nullptr;
}

void World::DestroyNow(GameObject* obj) {
  if (obj->activeInHierarchy_) {
    // Disable hooks run children first, as on any deactivation.
    obj->activeSelf_ = false;
    obj->RefreshActive(false);
  }
  // Children before parents. The list is taken whole: removing the children one at a time
  // from its front shifted the rest each time, which made a big stable's teardown
  // quadratic. While they go, the parent has no children.
  std::vector<GameObject*> children = std::move(obj->children_);
  obj->children_.clear();
  for (GameObject* c : children) DestroyNow(c);
  for (auto& c : obj->components_) {
    if (c->awoken_) c->OnDestroy();
  }
  RemoveObject(obj);
}

void World::RemoveObject(GameObject* obj) {
  ++structureVersion_;
  obj->MarkTreeChanged();
  for (EngineService* s : serviceOrder_) s->OnObjectDestroyed(*obj);
  removedThisBatch_.insert(obj);
  for (auto& c : obj->components_) {
    if (c->startQueued_)
      for (auto& q : startQueue_)
        if (q == c.get()) q = nullptr;
    scheduler_.DropOwner(*c);
    DropComponent(*c);
    c->destroyed_ = true;
  }
  if (obj->parent_) {
    auto& sib = obj->parent_->children_;
    // Not found when the parent is going too: DestroyNow took its list.
    if (auto it = std::find(sib.begin(), sib.end(), obj); it != sib.end()) sib.erase(it);
    obj->parent_ = nullptr;
    obj->transform.Touch();
  }
  // Swap-remove keeps removal O(1).
  size_t i = obj->worldIndex_;
  if (i != objects_.size() - 1) {
    std::swap(objects_[i], objects_.back());
    objects_[i]->worldIndex_ = static_cast<uint32_t>(i);
  }
  objects_.pop_back();
}

void World::DropComponent(const Component& c) {
  components_[c.worldIndex_] = nullptr;
  ++removedComponents_;
  if (c.hasUpdate_) updaters_.Drop(c.worldIndex_);
  liveUpdatersValid_ = false;
  if (c.hasFixedUpdate_) fixedUpdaters_.Drop(c.worldIndex_);
}

void World::Compact(bool now) {
  // A hole costs a skipped slot in every walk; closing them costs a pass over every component,
  // which a stable of thousands should not pay each time a coin label goes.
  const bool many = removedComponents_ > 64 && removedComponents_ * 4 > components_.size();
  if (removedComponents_ > 0 && (now || many)) {
    size_t w = 0;
    for (size_t r = 0; r < components_.size(); ++r) {
      if (!components_[r]) continue;
      components_[r]->worldIndex_ = static_cast<uint32_t>(w);
      components_[w++] = components_[r];
    }
    components_.resize(w);
    GiveBackRoom(components_);
    GiveBackRoom(objects_);
    removedComponents_ = 0;
    updatersStale_ = true;
  }
  // Many at once (a stable joining its herd) are one rebuild rather than many insertions.
  if (handedOver_.size() > 64) updatersStale_ = true;
  if (!updatersStale_ && !handedOver_.empty()) TakeHandovers();
  // Holes cost a skipped entry in the frames that walk the whole list.
  if (updaters_.holes > 64 && updaters_.holes * 2 > updaters_.components.size()) updatersStale_ = true;
  if (updatersStale_) RebuildUpdaters();
  std::erase(startQueue_, nullptr);
}

void World::RebuildUpdaters() {
  updatersStale_ = false;
  liveUpdatersValid_ = false;
  handedOver_.clear();
  GiveBackRoom(handedOver_);
  updaters_.Clear();
  fixedUpdaters_.Clear();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c) continue;
    if (c->hasUpdate_ && !c->updatedByService_) updaters_.Add(c, static_cast<uint32_t>(i));
    if (c->hasFixedUpdate_) fixedUpdaters_.Add(c, static_cast<uint32_t>(i));
  }
  for (Updaters* u : {&updaters_, &fixedUpdaters_}) {
    GiveBackRoom(u->components);
    GiveBackRoom(u->places);
  }
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(int buildIndex, std::function<void(World&)> builder) {
  scenes_[buildIndex] = std::move(builder);
}

void World::LoadScene(int buildIndex) {
  assert(scenes_.count(buildIndex) && "LoadScene: no scene registered under this build index");
  pendingScene_ = buildIndex;
}

void World::LoadSceneNow(int buildIndex) {
  auto it = scenes_.find(buildIndex);
  assert(it != scenes_.end() && "LoadSceneNow: no scene registered under this build index");
  if (it == scenes_.end()) return;
  std::vector<GameObject*> roots;
  for (auto& obj : objects_)
    if (!obj->parent_ && !obj->dontDestroyOnLoad_) roots.push_back(obj.get());
  for (GameObject* r : roots) DestroyNow(r);
  Compact(true);
  activeScene_ = buildIndex;
  it->second(*this);
}

// ---------------------------------------------------------------- frame

void World::Broadcast(const std::function<void(Component&)>& fn) {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->live_) fn(*c);
  }
}

void World::Tick(float frameTime) {
  if (quit_) return;
  gCurrent = this;
  ++frameCount_;
  deltaTime_ = frameTime;
  time_ += frameTime;

  // 1. Fixed steps.
  fixedAccumulator_ += frameTime;
  int steps = 0;
  while (fixedAccumulator_ + kStepTolerance >= config_.fixedDeltaTime) {
    if (steps == config_.maxFixedSteps) {
      // Too far behind: drop the backlog rather than spiral.
      fixedAccumulator_ = 0;
      break;
    }
    fixedAccumulator_ -= config_.fixedDeltaTime;
    ++steps;
    ++fixedStepCount_;
    inFixedStep_ = true;
    for (size_t i = 0; i < fixedUpdaters_.components.size(); ++i) {
      Component* c = fixedUpdaters_.components[i];
      if (c && c->live_ && c->started_) c->FixedUpdate();
    }
    for (size_t i = 0; i < fixedSteppers_.size(); ++i) fixedSteppers_[i]->FixedStep(config_.fixedDeltaTime);
    inFixedStep_ = false;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  // 2. Input, interface first.
  if (!pointerQueue_.empty()) {
    std::vector<PointerEvent> events;
    events.swap(pointerQueue_);
    std::vector<EngineService*> byOrder = serviceOrder_;
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [](EngineService* a, EngineService* b) { return a->inputOrder() < b->inputOrder(); });
    for (const PointerEvent& e : events)
      for (EngineService* s : byOrder)
        if (s->HandlePointer(e)) break;
  }

  // 3. Start.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->live_ || c->destroyed_) continue;
    c->started_ = true;
    c->Start();
  }
  // A burst of new objects (thousands of horses or labels at once) leaves a long queue: its
  // room goes back instead of staying with the world for the rest of the run.
  if (startQueue_.capacity() > kKeptRoom)
    std::vector<Component*>().swap(startQueue_);
  else
    startQueue_.clear();

  // 4. Update.
  RunUpdates();
  for (size_t i = 0; i < afterUpdaters_.size(); ++i) afterUpdaters_[i]->AfterUpdate(frameTime);

  // 5. Scheduled calls.
  scheduler_.RunDue(time_);
  for (size_t i = 0; i < afterCallers_.size(); ++i) afterCallers_[i]->AfterScheduledCalls(time_);

  // 6. Late services.
  for (size_t i = 0; i < lateSteppers_.size(); ++i) lateSteppers_[i]->LateStep(frameTime);

  // 7. End of frame.
  EndOfFrame();

  // 8. Commit.
  if (PrefStore* prefs = CurrentPrefs()) prefs->EndFrame();
}

// Every started component enabled in an active hierarchy, in creation order, as the walk
// reaches it: one enabled by an earlier Update in the same walk runs too. The kept live entries
// serve while no component's liveness changed; from a change on, the walk goes on over the
// whole list, from the entry after the one whose Update made it.
void World::RunUpdates() {
  const uint64_t at = liveChanges_;
  size_t from = 0;
  if (liveUpdatersValid_ && liveUpdatersAt_ == at) {
    for (size_t k = 0; k < liveUpdaters_.size(); ++k) {
      Component* c = liveUpdaters_[k].component;
      if (c->started_ && !c->updatedByService_) c->Update();
      if (liveChanges_ != at) {
        from = liveUpdaters_[k].spot + 1;
        break;
      }
    }
    if (from == 0) return;
  }
  // Only a walk of the whole list in which nothing changed liveness keeps what it found.
  const bool keep = from == 0;
  nextLiveUpdaters_.clear();
  for (size_t i = from; i < updaters_.components.size(); ++i) {
    Component* c = updaters_.components[i];
    if (!c || !c->live_) continue;
    if (keep) nextLiveUpdaters_.push_back({c, i});
    if (c->started_ && !c->updatedByService_) c->Update();
  }
  liveUpdatersValid_ = keep && liveChanges_ == at;
  if (liveUpdatersValid_) {
    liveUpdaters_.swap(nextLiveUpdaters_);
    liveUpdatersAt_ = at;
  }
}

void World::EndOfFrame() {
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(componentDestroyQueue_);
    for (Component* c : comps) {
      GameObject* owner = c->gameObject_;
      if (!owner) continue;
      if (c->live_) {
        c->live_ = false;
        ++liveChanges_;
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      scheduler_.DropOwner(*c);
      DropComponent(*c);
      for (auto& q : startQueue_)
        if (q == c) q = nullptr;
      ++structureVersion_;
      owner->MarkTreeChanged();
      auto& list = owner->components_;
      list.erase(std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }));
    }
    std::vector<GameObject*> objs;
    objs.swap(destroyQueue_);
    removedThisBatch_.clear();
    for (GameObject* obj : objs) {
      // A parent destroyed earlier in this batch took its children with it.
      if (removedThisBatch_.count(obj)) continue;
      DestroyNow(obj);
    }
  }
  if (removedThisBatch_.bucket_count() > kKeptRoom) decltype(removedThisBatch_)().swap(removedThisBatch_);
  if (pendingScene_ >= 0) {
    int scene = pendingScene_;
    pendingScene_ = -1;
    LoadSceneNow(scene);
  }
  Compact();
}

void World::Pause(bool paused) {
  gCurrent = this;
  Broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
  if (PrefStore* prefs = CurrentPrefs()) prefs->Sync();
}

void World::Focus(bool focused) {
  gCurrent = this;
  Broadcast([focused](Component& c) { c.OnApplicationFocus(focused); });
  if (PrefStore* prefs = CurrentPrefs()) prefs->Sync();
}

void World::Quit() {
  if (quit_) return;
  gCurrent = this;
  Broadcast([](Component& c) { c.OnApplicationQuit(); });
  quit_ = true;
  // What the quit notice wrote is made durable before the teardown, which may take a while
  // (or be cut short by the system); the second commit holds what the disable hooks wrote.
  if (PrefStore* prefs = CurrentPrefs()) prefs->Sync();
  std::vector<GameObject*> roots;
  for (auto& obj : objects_)
    if (!obj->parent_) roots.push_back(obj.get());
  for (GameObject* r : roots) DestroyNow(r);
  Compact(true);
  if (PrefStore* prefs = CurrentPrefs()) prefs->Sync();
}

}  // namespace platform
