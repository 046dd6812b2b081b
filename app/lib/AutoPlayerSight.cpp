#include "app/lib/AutoPlayerSight.h"

#include "platform/UI.h"

namespace paddock::app {

using namespace ::platform;

void Sight::Refresh(const World& world) {
  if (world.structureVersion() == version_) return;
  version_ = world.structureVersion();
  named_.clear();
  components_.clear();
  buttons_.clear();
}

GameObject* Sight::Find(const World& world, std::string_view name) {
  Refresh(world);
  auto it = named_.find(name);
  if (it == named_.end()) {
    std::vector<GameObject*> all;
    for (const auto& obj : world.objects())
      if (obj->name == name) all.push_back(obj.get());
    it = named_.emplace(std::string(name), std::move(all)).first;
  }
  for (GameObject* obj : it->second)
    if (obj->activeInHierarchy()) return obj;
  return nullptr;
}

std::vector<Button*> Sight::Buttons(const World& world, const GameObject* root) {
  Refresh(world);
  std::vector<Button*> out;
  if (!root->activeInHierarchy()) return out;
  auto [it, made] = buttons_.try_emplace(root);
  if (made) it->second = root->GetComponentsInChildren<Button>(true);
  for (Button* b : it->second)
    if (b->gameObject()->activeInHierarchy()) out.push_back(b);
  return out;
}

}  // namespace paddock::app
