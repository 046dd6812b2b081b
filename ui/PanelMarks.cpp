/*
 * Polls each frame and copies current state into the visuals, so whatever changes a value or page
 * need not notify these components.
 */
#include "ui/PanelMarks.h"

#include "platform/UI.h"

namespace paddock {

void LiveLabel::Update() {
  if (!label || !source) return;
  std::string now = source();
  if (label->text != now) label->text = std::move(now);
}

void TabMarks::Update() {
  for (const Tab& t : tabs) {
    if (!t.button || !t.page) continue;
    const bool up = t.page->activeSelf();
    if (Image* img = t.button->image()) img->color = up ? raised : lowered;
    // Only texts on the button's direct children are recoloured.
    for (GameObject* c : t.button->gameObject()->children())
      if (auto* caption = c->GetComponent<Text>()) caption->color = up ? raisedText : loweredText;
  }
}

}  // namespace paddock
