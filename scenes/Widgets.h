// Small helpers that lay out interface widgets the way a scene editor would: every widget
// is an object with a RectTransform under its parent, placed by anchors in reference pixels
// (1080 x 1920, portrait).
#pragma once

#include <functional>
#include <string>

#include "platform/Effects.h"
#include "platform/UI.h"
#include "platform/World.h"

namespace paddock::scenes {

using namespace ::platform;

// Anchors and size of a widget inside its parent.
struct Place {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 position{};  // anchored position
  Vector2 size{100, 100};
  Vector2 pivot{0.5f, 0.5f};

  // A fixed-size box at an anchor point.
  static Place At(Vector2 anchor, Vector2 position, Vector2 size) { return {anchor, anchor, position, size}; }
  // Stretches over the parent, inset by `margin` on every side.
  static Place Fill(float margin = 0) { return {{0, 0}, {1, 1}, {}, {-2 * margin, -2 * margin}}; }
  // A strip across the top or the bottom of the parent.
  static Place Top(float height, float y = 0) { return {{0, 1}, {1, 1}, {0, -y}, {0, height}, {0.5f, 1}}; }
  static Place Bottom(float height, float y = 0) { return {{0, 0}, {1, 0}, {0, y}, {0, height}, {0.5f, 0}}; }
};

namespace palette {
inline constexpr Color kPanel{0.13f, 0.16f, 0.24f, 1};
inline constexpr Color kPanelLight{0.22f, 0.27f, 0.38f, 1};
inline constexpr Color kBar{0.08f, 0.1f, 0.16f, 1};
// Button faces are deep enough for white captions to keep 4.5:1 on them and on their light
// top band; a light face (gold) takes dark ink instead (InkFor).
inline constexpr Color kButton{0.66f, 0.3f, 0.02f, 1};
inline constexpr Color kButtonGreen{0.08f, 0.44f, 0.2f, 1};
inline constexpr Color kButtonBlue{0.1f, 0.3f, 0.7f, 1};
inline constexpr Color kButtonRed{0.66f, 0.15f, 0.15f, 1};
inline constexpr Color kText{1, 1, 1, 1};
inline constexpr Color kInk{0.08f, 0.1f, 0.16f, 1};
inline constexpr Color kGold{1, 0.84f, 0.2f, 1};
inline constexpr Color kDim{0, 0, 0, 0.55f};
}  // namespace palette

// White or dark ink, whichever reads better on `background` (by the contrast ratio of their
// luminances).
Color InkFor(Color background);
double ContrastRatio(Color a, Color b);

GameObject* MakeRect(GameObject* parent, std::string name, const Place& place);
Image* MakeImage(GameObject* parent, std::string name, const Place& place, Color color, std::string sprite = {});
Text* MakeText(GameObject* parent, std::string name, const Place& place, std::string text, int fontSize = 44,
               Color color = palette::kText, Text::Anchor alignment = Text::Anchor::MiddleCenter);
// A particle effect filling its parent, stopped.
ParticleSystem* MakeEffect(GameObject* parent, std::string name, Color color);
// A button with an image and, when it has a caption, a label child (returned through `label` when asked for).
Button* MakeButton(GameObject* parent, std::string name, const Place& place, std::string caption,
                   std::function<void()> onClick, Color color = palette::kButton, Text** label = nullptr,
                   int fontSize = 44);
Slider* MakeSlider(GameObject* parent, std::string name, const Place& place, float min, float max,
                   Color fill = palette::kGold);
Toggle* MakeToggle(GameObject* parent, std::string name, const Place& place, std::string caption);
// A hidden, centred panel over a dimmed screen. Returns the panel's root (the dimmer);
// `body` receives the box that holds the content.
GameObject* MakePanel(GameObject* canvas, std::string name, Vector2 size, std::string title,
                      GameObject** body = nullptr, Color color = palette::kPanel);
// A close button in the panel's top-right corner that hides `panel`.
Button* MakeCloseButton(GameObject* body, GameObject* panel);

}  // namespace paddock::scenes
