// Small marks that keep a panel telling the player where things stand: a label that follows
// a value while it shows, and tab buttons that show which of their pages is up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "platform/Math.h"

namespace paddock {

// Rewrites `label` from `source` every frame it is shown.
class LiveLabel : public Component {
 public:
  Text* label = nullptr;
  std::function<std::string()> source;

  void Update() override;
  void OnCloned(const CloneMap& map) override { map.Remap(label); }
};

// A row of tabs: each tab's button takes the raised colour while its page is shown, and the
// lowered one otherwise.
class TabMarks : public Component {
 public:
  struct Tab {
    Button* button = nullptr;
    GameObject* page = nullptr;
  };
  std::vector<Tab> tabs;
  Color raised{1, 0.84f, 0.2f, 1};
  Color lowered{0.2f, 0.27f, 0.45f, 1};
  // The caption's colour on each, readable on it.
  Color raisedText{0.08f, 0.1f, 0.16f, 1};
  Color loweredText{1, 1, 1, 1};

  void Update() override;
  void OnCloned(const CloneMap& map) override {
    for (Tab& t : tabs) {
      map.Remap(t.button);
      map.Remap(t.page);
    }
  }
};

}  // namespace paddock
