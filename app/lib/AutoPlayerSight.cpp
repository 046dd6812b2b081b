#include "app/lib/AutoPlayerSight.h"

#include <algorithm>
#include <cassert>

#include "platform/UI.h"

namespace paddock::app {

using namespace ::platform;

namespace {
// Entries of objects long gone are dropped all at once when there are this many: bonus coins
// and the like come and go for hours.
constexpr size_t kMostEntries = 4096;

bool PanelName(const std::string& n) { return n.ends_with("_pnl") || n.ends_with("_Pnl") || n.ends_with("_panel"); }
}  // namespace

// Every object of each name asked for, shown or not, kept in step with its world instead of
// found again after each change: the world adds an object at the end of its list and, when
// one is removed, moves its last object into the gap. So the objects from `read_` on are
// the ones not read yet, and a removal that moves one of those into the part already read
// has it read there and then. Names are given at creation; the game never renames.
class NameIndex : public EngineService {
 public:
  explicit NameIndex(World& world) : world_(world), read_(world.objectCount()) {}
  ~NameIndex() override {
    for (Sight* s : users_) s->names_ = nullptr;
  }

  void Use(Sight* s) { users_.push_back(s); }
  void Leave(Sight* s) { std::erase(users_, s); }

  GameObject* FirstShown(std::string_view name) {
    const auto& all = world_.objects();
    for (; read_ < all.size(); ++read_) Read(*all[read_]);
    auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
    if (entry == entries_.end()) {
      entry = entries_.insert(entries_.end(), Entry{std::string(name), {}});
      for (const auto& obj : all)
        if (obj->name == name) entry->objects.push_back(obj.get());
    }
    GameObject* first = nullptr;
    int shown = 0;
    for (GameObject* obj : entry->objects)
      if (obj->activeInHierarchy() && ++shown == 1) first = obj;
    // Two shown under one name: which comes first is the world's order, which its own walk
    // knows. (The game shows one object of each name a player looks for.)
    return shown > 1 ? world_.Find(name) : first;
  }

  void OnObjectDestroyed(GameObject& obj) override {
    for (Entry& e : entries_) std::erase(e.objects, &obj);
    const auto& all = world_.objects();
    const size_t last = all.size() - 1;
    if (all[last].get() != &obj && last >= read_) Read(*all[last]);
    read_ = std::min(read_, last);
  }

 private:
  void Read(GameObject& obj) {
    for (Entry& e : entries_)
      if (obj.name == e.name && std::find(e.objects.begin(), e.objects.end(), &obj) == e.objects.end())
        e.objects.push_back(&obj);
  }

  struct Entry {
    std::string name;
    std::vector<GameObject*> objects;
  };
  World& world_;
  size_t read_;
  std::vector<Entry> entries_;
  std::vector<Sight*> users_;
};

Sight::~Sight() {
  if (names_) names_->Leave(this);
}

void Sight::Refresh(const World& world) {
  if (world.structureVersion() == version_) return;
  version_ = world.structureVersion();
  if (componentsUsed_ > kMostEntries) {
    std::fill(components_.begin(), components_.end(), Slot{});
    componentsUsed_ = 0;
  }
  if (buttons_.size() > kMostEntries) buttons_.clear();
  // The lists of children are never dropped: a player walks one while it presses, and they
  // are kept for a handful of parents (the canvas and a panel or two) in all.
}

Sight::Found& Sight::Entry(Key k, bool& made) {
  assert(k.obj && "Sight: ask about an object, not about nothing");
  // At most half full: a miss ends at an empty slot within a probe or two.
  if (2 * (componentsUsed_ + 1) > components_.size()) {
    std::vector<Slot> old(std::max<size_t>(64, 2 * components_.size()));
    old.swap(components_);
    componentsUsed_ = 0;
    for (const Slot& s : old)
      if (s.key.obj) {
        bool ignored = false;
        Entry(s.key, ignored) = s.found;
      }
  }
  const size_t mask = components_.size() - 1;
  // Mixed, and taken from above the bits that object addresses share.
  const size_t h = (KeyHash()(k) * 0x9e3779b97f4a7c15ull) >> 20;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& s = components_[i];
    if (s.key == k) return s.found;
    if (!s.key.obj) {
      s.key = k;
      ++componentsUsed_;
      made = true;
      return s.found;
    }
  }
}

GameObject* Sight::Find(World& world, std::string_view name) {
  if (!names_ || namesWorld_ != &world) {
    if (names_) names_->Leave(this);
    names_ = &world.Service<NameIndex>();
    namesWorld_ = &world;
    names_->Use(this);
  }
  return names_->FirstShown(name);
}

const std::vector<GameObject*>& Sight::Panels(const World& world, const GameObject* parent) {
  Refresh(world);
  // A tag of its own beside the component types' ones.
  static const char panels = 0;
  auto [it, made] = children_.try_emplace(Key{parent, &panels});
  ChildList& list = it->second;
  if (made || list.version != parent->treeVersion()) {
    list.version = parent->treeVersion();
    list.children.clear();
    for (GameObject* child : parent->children())
      if (PanelName(child->name)) list.children.push_back(child);
  }
  return list.children;
}

std::vector<Button*> Sight::Buttons(const World& world, const GameObject* root) {
  Refresh(world);
  std::vector<Button*> out;
  if (!root->activeInHierarchy()) return out;
  auto [it, made] = buttons_.try_emplace(root);
  ButtonList& list = it->second;
  if (made || list.version != root->treeVersion()) {
    list.version = root->treeVersion();
    list.buttons = root->GetComponentsInChildren<Button>(true);
  }
  for (Button* b : list.buttons)
    if (b->gameObject()->activeInHierarchy()) out.push_back(b);
  return out;
}

}  // namespace paddock::app
