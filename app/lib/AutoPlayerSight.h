// What an automatic player has found on the screen, kept while the part of the scene it
// came from stays the same. Every answer is the one the plain look-up (World::Find,
// GetComponent, GetComponentsInChildren) gives at that moment: only what moves with the
// structure (objects made or removed, parents, sibling places, components) is remembered;
// a name's objects are looked for again after any change of the world's structure, an
// object's component or a subtree's buttons only after a change at or below that object
// (its treeVersion), so the coins and horses coming and going elsewhere cost nothing.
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

class Sight {
 public:
  // The first object with that name that is active in the hierarchy, as World::Find.
  platform::GameObject* Find(const platform::World& world, std::string_view name);
  // As obj->GetComponent<T>().
  template <class T>
  T* Get(const platform::World& world, const platform::GameObject* obj) {
    Refresh(world);
    auto [it, made] = components_.try_emplace(Key{obj, TypeTag<T>()});
    Found& c = it->second;
    if (made || c.version != obj->treeVersion()) {
      c.version = obj->treeVersion();
      c.component = obj->GetComponent<T>();
    }
    return static_cast<T*>(c.component);
  }
  // The buttons root->GetComponentsInChildren<Button>() gives, in its order: those of the
  // whole subtree whose object is active in the hierarchy.
  std::vector<platform::Button*> Buttons(const platform::World& world, const platform::GameObject* root);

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
  struct ButtonList {
    uint64_t version = 0;
    std::vector<platform::Button*> buttons;
  };
  void Refresh(const platform::World& world);

  uint64_t version_ = ~uint64_t{0};
  // Every object of each name asked for, in the world's order, shown or not.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<platform::GameObject*>, NameHash, std::equal_to<>> named_;
  std::unordered_map<Key, Found, KeyHash> components_;
  // Every button of a subtree, hidden ones included, in the walk's order.
  std::unordered_map<const platform::GameObject*, ButtonList> buttons_;
};

}  // namespace paddock::app
