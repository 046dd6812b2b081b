/*
 * Logs one line for each null reference and aborts only after the whole list is checked, so a
 * single run names every unset reference of the component.
 */
#include "core/SceneReferences.h"

#include <cstdio>
#include <cstdlib>

namespace paddock {

void RequireSceneReferences(const Component& self, const char* component, std::initializer_list<SceneReference> refs) {
  bool missing = false;
  for (const SceneReference& r : refs) {
    if (r.value) continue;
    std::fprintf(stderr, "%s on \"%s\": the scene leaves %s unset; set it where the scene builds the %s (scenes/)\n",
                 component, self.gameObject()->name.c_str(), r.name, component);
    missing = true;
  }
  if (missing) std::abort();
}

}  // namespace paddock
