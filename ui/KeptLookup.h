// A component looked up on an object and kept: looked up again only when it is asked of
// another object or when that object's components may have changed (its treeVersion moved:
// a component added or removed there bumps it). The interface asks for the same panels'
// components every frame, and each look-up is a type test per component.
#pragma once

#include <cstdint>

#include "core/Engine.h"

namespace paddock {

template <class T>
class KeptLookup {
 public:
  // Kept by an object of one world: an object's treeVersion is only ever stamped with a
  // newer count of its world, so a new object at the address of a destroyed one differs.
  T* On(const GameObject* obj) {
    if (!obj) return nullptr;
    if (obj != obj_ || obj->treeVersion() != tree_) {
      found_ = obj->GetComponent<T>();
      obj_ = obj;
      tree_ = obj->treeVersion();
    }
    return found_;
  }

 private:
  const GameObject* obj_ = nullptr;
  uint64_t tree_ = 0;
  T* found_ = nullptr;
};

}  // namespace paddock
