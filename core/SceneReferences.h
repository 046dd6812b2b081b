// The scene references a component works with are checked once, when it wakes, so the
// rest of its code can use them as given: a scene that leaves one unset stops the game at
// start with the component, its object and the reference named, instead of a panel that
// silently never shows.
#pragma once

#include <initializer_list>

#include "core/Engine.h"

namespace paddock {

struct SceneReference {
  const char* name;
  const void* value;
};

// Stops the game (in every build) when one of `refs` is null; `component` is the class
// name as the scene builders in scenes/ know it.
void RequireSceneReferences(const Component& self, const char* component, std::initializer_list<SceneReference> refs);

}  // namespace paddock

// One reference by its member name: PADDOCK_REF(Main_Coin_txt).
#define PADDOCK_REF(member) \
  ::paddock::SceneReference { #member, member }
