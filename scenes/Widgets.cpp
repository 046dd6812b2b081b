/*
 * Builds interface widgets in layers: MakeRect creates the placed object, MakeImage and MakeText
 * add a graphic to it, and buttons, sliders, toggles and panels are composed from those. Parents
 * own the objects, and the returned pointers are handles for further wiring. Button captions take
 * their ink from the contrast helpers, so a caller picks just the face colour. Clicks and toggles
 * reach the sound manager through listeners attached here, and a button's sound is registered
 * ahead of the caller's action.
 */
#include "scenes/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/Effects.h"
#include "ui/AudioManager.h"

namespace paddock::scenes {

namespace {
// Undoes the sRGB gamma of one channel, since luminance has to be summed in linear light. A
// channel of 0.5 becomes about 0.214; very dark values use the straight part of the curve.
double Linear(float c) { return c <= 0.03928f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// The weights add up to 1, so white gives 1 and black gives 0. Alpha is ignored.
double Luminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
}  // namespace

// The order of the arguments does not matter, because the lighter colour goes on top. Results run
// from 1 for equal luminance to 21 for white on black, 1.05 / 0.05.
double ContrastRatio(Color a, Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A tie goes to white. On gold, white reaches about 1.4 and the dark ink about 12, so the dark ink
// is chosen.
Color InkFor(Color background) {
  return ContrastRatio(palette::kText, background) >= ContrastRatio(palette::kInk, background) ? palette::kText
                                                                                               : palette::kInk;
}

// Without a parent the object becomes a root of the current world. Where the anchors are apart,
// the size is added to the stretched span: Fill(8) passes -16, which takes 8 off each side.
GameObject* MakeRect(GameObject* parent, std::string name, const Place& place) {
  World& world = parent ? parent->world() : World::Current();
  GameObject* obj = world.CreateObject(std::move(name), parent);
  auto* rt = obj->AddComponent<RectTransform>();
  rt->anchorMin = place.anchorMin;
  rt->anchorMax = place.anchorMax;
  rt->pivot = place.pivot;
  rt->anchoredPosition = place.position;
  rt->sizeDelta = place.size;
  return obj;
}

Image* MakeImage(GameObject* parent, std::string name, const Place& place, Color color, std::string sprite) {
  GameObject* obj = MakeRect(parent, std::move(name), place);
  auto* img = obj->AddComponent<Image>();
  img->color = color;
  if (!sprite.empty()) img->sprite = Sprite::Named(sprite);
  return img;
}

Text* MakeText(GameObject* parent, std::string name, const Place& place, std::string text, int fontSize, Color color,
               Text::Anchor alignment) {
  GameObject* obj = MakeRect(parent, std::move(name), place);
  auto* t = obj->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->color = color;
  t->alignment = alignment;
  // Text lets taps through to what lies behind it; otherwise a label could catch the taps meant
  // for its button.
  t->raycastTarget = false;
  return t;
}

Button* MakeButton(GameObject* parent, std::string name, const Place& place, std::string caption,
                   std::function<void()> onClick, Color color, Text** label, int fontSize) {
  Image* img = MakeImage(parent, std::move(name), place, color, "button");
  auto* b = img->gameObject()->AddComponent<Button>();
  // Every button clicks, before whatever it does.
  b->onClick.AddListener([] { AudioManager::Effect(AudioManager::kButtonClick); });
  if (onClick) b->onClick.AddListener(std::move(onClick));
  // An empty caption still gets a label when the caller asks for the pointer, so the text can be
  // filled in later.
  if (!caption.empty() || label) {
    Text* t = MakeText(img->gameObject(), "Label", Place::Fill(8), std::move(caption), fontSize, InkFor(color));
    if (label) *label = t;
  }
  return b;
}

ParticleSystem* MakeEffect(GameObject* parent, std::string name, Color color) {
  GameObject* obj = MakeRect(parent, std::move(name), Place::Fill());
  auto* ps = obj->AddComponent<ParticleSystem>();
  ps->color = color;
  return ps;
}

// The background object carries the Slider, and the inner image is the part it resizes. It is not
// interactable, so it works as a progress bar set from code; the starting value is left to the
// caller.
Slider* MakeSlider(GameObject* parent, std::string name, const Place& place, float min, float max, Color fill) {
  Image* back = MakeImage(parent, std::move(name), place, palette::kBar, "slider");
  Image* bar = MakeImage(back->gameObject(), "Fill", Place::Fill(4), fill, "slider_fill");
  auto* s = back->gameObject()->AddComponent<Slider>();
  s->fillRect = bar->gameObject()->GetComponent<RectTransform>();
  s->interactable = false;
  s->SetMinValue(min);
  s->SetMaxValue(max);
  return s;
}

Toggle* MakeToggle(GameObject* parent, std::string name, const Place& place, std::string caption) {
  GameObject* row = MakeRect(parent, std::move(name), place);
  // The empty braces mean a zero size, not Place's default of 100 by 100, so the anchors alone set
  // the areas: on a row 1000 wide the label takes 700 and the box 250.
  MakeText(row, "Label", {{0, 0}, {0.7f, 1}, {}, {}}, std::move(caption), 46, palette::kText, Text::Anchor::MiddleLeft);
  Image* box = MakeImage(row, "Box", {{0.75f, 0.1f}, {1, 0.9f}, {}, {}}, palette::kPanelLight, "toggle");
  Image* check = MakeImage(box->gameObject(), "Check", Place::Fill(10), palette::kButtonGreen, "check");
  check->raycastTarget = false;
  auto* t = row->AddComponent<Toggle>();
  t->onValueChanged.AddListener([](bool) { AudioManager::Effect(AudioManager::kButtonClick); });
  t->graphic = check;
  t->targetGraphic = box;
  return t;
}

// Content belongs under `body`, while showing and hiding go through the returned root, which takes
// the box with it.
GameObject* MakePanel(GameObject* canvas, std::string name, Vector2 size, std::string title, GameObject** body,
                      Color color) {
  Image* dim = MakeImage(canvas, std::move(name), Place::Fill(), palette::kDim);
  Image* box = MakeImage(dim->gameObject(), "Body", Place::At({0.5f, 0.5f}, {}, size), color, "panel");
  MakeText(box->gameObject(), "Title", Place::Top(120, 20), std::move(title), 60, palette::kGold);
  // A panel that pops up by itself ignores the taps of its first moments.
  dim->gameObject()->AddComponent<TapGuard>();
  dim->gameObject()->SetActive(false);
  if (body) *body = box->gameObject();
  return dim->gameObject();
}

Button* MakeCloseButton(GameObject* body, GameObject* panel) {
  // The button is centred on its position, so 60 in from the corner with a size of 100 leaves a
  // gap of 10 to both edges. The handler keeps a plain pointer, so `panel` must live as long as
  // the button.
  return MakeButton(
      body, "Close", Place::At({1, 1}, {-60, -60}, {100, 100}), "X", [panel] { panel->SetActive(false); },
      palette::kButtonRed);
}

}  // namespace paddock::scenes
