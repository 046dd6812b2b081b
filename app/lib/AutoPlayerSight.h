// What an automatic player has found on the screen, kept while the part of the scene it
// came from stays the same. Every answer is the one the plain look-up (World::Find,
// GetComponent, GetComponentsInChildren) gives at that moment: only what moves with the
// structure (objects made or removed, parents, sibling places, components, names given at
// creation) is remembered; a name's objects are kept in step with the world as objects are
// made and removed (the coins and horses coming and going elsewhere cost a name compare
// each, not a walk of the world), an object's component, a subtree's buttons or a parent's
// children of a kind only until a change at or below that object (its treeVersion).
// Whatever may change without a structural change (shown or hidden) is read each time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"
#include "platform/World.h"

namespace platform {
class Button;
}

namespace paddock::app {

class NameIndex;

class Sight {
 public:
  Sight() = default;
  // A copy (of a copied player) starts with nothing seen.
  Sight(const Sight&) {}
  Sight& operator=(const Sight&) = delete;
  ~Sight();

  // The first object with that name that is active in the hierarchy, as World::Find.
  platform::GameObject* Find(platform::World& world, std::string_view name);
  // As obj->GetComponent<T>().
  template <class T>
  T* Get(const platform::World& world, const platform::GameObject* obj) {
    Refresh(world);
    bool made = false;
    Found& c = Entry(Key{obj, TypeTag<T>()}, made);
    if (made || c.version != obj->treeVersion()) {
      c.version = obj->treeVersion();
      c.component = obj->GetComponent<T>();
    }
    return static_cast<T*>(c.component);
  }
  // The buttons root->GetComponentsInChildren<Button>() gives, in its order: those of the
  // whole subtree whose object is active in the hierarchy.
  std::vector<platform::Button*> Buttons(const platform::World& world, const platform::GameObject* root);
  // The children of `parent` that have a T (parent->GetChild(i)->GetComponent<T>() is not
  // null), in child order; shown or not.
  template <class T>
  const std::vector<platform::GameObject*>& ChildrenWith(const platform::World& world,
                                                         const platform::GameObject* parent) {
    Refresh(world);
    auto [it, made] = children_.try_emplace(Key{parent, TypeTag<T>()});
    ChildList& list = it->second;
    if (made || list.version != parent->treeVersion()) {
      list.version = parent->treeVersion();
      list.children.clear();
      // Through the children's own answers: those outlive a change elsewhere under the parent.
      for (platform::GameObject* child : parent->children())
        if (Get<T>(world, child)) list.children.push_back(child);
    }
    return list.children;
  }
  // The children of `parent` whose name ends as a panel's does ("_pnl", "_Pnl", "_panel"),
  // in child order; shown or not.
  const std::vector<platform::GameObject*>& Panels(const platform::World& world, const platform::GameObject* parent);

 private:
  // One address per component type: hashing it costs nothing, where a type's hash_code
  // hashes its whole mangled name on every look-up.
  template <class T>
  static const void* TypeTag() {
    static const char tag = 0;
    return &tag;
  }
  struct Key {
    const platform::GameObject* obj;
    const void* type;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.obj) ^ (std::hash<const void*>()(k.type) * 0x9e3779b97f4a7c15ull);
    }
  };
  // An object's answer with the treeVersion it was found at. An object made later at a dead
  // one's address has a newer version, so an entry never answers for the wrong object.
  struct Found {
    uint64_t version = 0;
    platform::Component* component = nullptr;
  };
  struct ChildList {
    uint64_t version = 0;
    std::vector<platform::GameObject*> children;
  };
  struct ButtonList {
    uint64_t version = 0;
    std::vector<platform::Button*> buttons;
  };
  void Refresh(const platform::World& world);
  // The entry of `k` in `components_`, made (and `made` set) when there was none.
  Found& Entry(Key k, bool& made);

  uint64_t version_ = ~uint64_t{0};
  // The world's index of the names asked for (a service of that world, so it hears of every
  // removal), and the world it belongs to.
  friend class NameIndex;
  NameIndex* names_ = nullptr;
  const platform::World* namesWorld_ = nullptr;
  // An object's components asked for, in a table of open addressing over a power of two:
  // a look-up is a multiply and a probe or two, where a standard map divides by a prime and
  // follows a node. Several are asked for every frame. An empty slot has no object.
  struct Slot {
    Key key{nullptr, nullptr};
    Found found;
  };
  std::vector<Slot> components_;
  size_t componentsUsed_ = 0;
  // Every button of a subtree, hidden ones included, in the walk's order.
  std::unordered_map<const platform::GameObject*, ButtonList> buttons_;
  // Children of a kind (by component type, or the panels by name).
  std::unordered_map<Key, ChildList, KeyHash> children_;
};

}  // namespace paddock::app
