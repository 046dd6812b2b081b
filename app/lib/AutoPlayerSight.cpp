#include "app/lib/AutoPlayerSight.h"

#include "platform/UI.h"

namespace paddock::app {

using namespace ::platform;

namespace {
// Entries of objects long gone are dropped all at once when there are this many: bonus coins
// and the like come and go for hours.
constexpr size_t kMostEntries = 4096;
}  // namespace

void Sight::Refresh(const World& world) {
  if (world.structureVersion() == version_) return;
  version_ = world.structureVersion();
  named_.clear();
  if (components_.size() > kMostEntries) components_.clear();
  if (buttons_.size() > kMostEntries) buttons_.clear();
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
