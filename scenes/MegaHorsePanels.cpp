// Builds gift boxes, mega horses and the collection screen: the collection panel with its
// two tabs (one achievement row and one mega-horse block per track), the gift-box panel
// above it, the mega-horse panel a box opens, and the claim panel. Panels later in the
// canvas lie on top, so they are made in the order they stack.
#include <algorithm>

#include "core/GameManager.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/Animator.h"
#include "scenes/SceneBuilder.h"
#include "ui/PanelMarks.h"

namespace paddock::scenes {

namespace {

// The y of this size also feeds the row height in BuildCollection, so making the panel taller or
// shorter resizes the rows of both tabs as well.
constexpr Vector2 kCollectionSize{1020, 1560};
constexpr Vector2 kPopupSize{860, 960};
constexpr float kTabsTop = 140;  // below the title
constexpr float kTabsHeight = 120;
// Comes to 280: the 140 above the tabs, their own 120 and a gap of 20. ListPlace and
// BuildCollection both use it, so the list area and the row heights move together.
constexpr float kListTop = kTabsTop + kTabsHeight + 20;
constexpr float kListBottom = 30;
constexpr float kRowGap = 12;
constexpr float kMaxRowHeight = 200;
constexpr float kClosingSeconds = 0.3f;
// The clip event and the component find each other by this string, so both take it from here. A
// mismatch would leave the claim panel open after the animation.
constexpr const char* kClosePopupEvent = "Close_Popup";

// The end of the collection's closing animation puts the claim panel away.
class ClosePopupEvent : public Component {
 public:
  // Binding in the constructor makes the name callable as soon as the component is added, before
  // any clip can fire the event.
  ClosePopupEvent() { BindCall(kClosePopupEvent, &ClosePopupEvent::Close_Popup); }
  // Not owned. BuildClaimPanel sets it right after adding the component; while it is null the
  // event does nothing.
  GameObject* Popup = nullptr;
  void Close_Popup() {
    if (Popup) Popup->SetActive(false);
  }
};

// Rows of a list share the height left in the tab, up to a comfortable maximum.
float RowHeight(float listHeight, size_t rows) {
  // Keeps the division below from running with zero rows. No row is built in that case, so the
  // value returned is not used for one.
  if (rows == 0) return kMaxRowHeight;
  // Each row gives up one gap from its share. With a list height of 1250, six rows get 1250 / 6 -
  // 12, about 196, while five would get 238 and are held to 200. The last row pays for a gap too,
  // so the list ends at least 12 units short of the bottom.
  return std::min(kMaxRowHeight, listHeight / static_cast<float>(rows) - kRowGap);
}

// Rows hang from the parent's top edge and stretch with its width, less 20. The pivot is at the
// row's top, so y is simply the height of the rows and gaps before it: at height 200, row 2 starts
// at -(2 * 212) = -424. The height must be the one RowHeight gave for the whole list, or rows
// overlap or run out of the area.
Place RowPlace(size_t i, float height) {
  const float y = -(static_cast<float>(i) * (height + kRowGap));
  return {{0, 1}, {1, 1}, {0, y}, {-20, height}, {0.5f, 1}};
}

// A panel's list area: everything under the tabs.
Place ListPlace() { return {{0, 0}, {1, 1}, {0, (kListBottom - kListTop) * 0.5f}, {-40, -(kListTop + kListBottom)}}; }

// Builds the row for index i with empty texts and hands its widgets to the AchivemantBox on the
// same object. The sizes inside follow from the height, so a shorter row gets a smaller icon and
// its texts start further left.
AchivemantBox* MakeAchievementRow(GameObject* parent, size_t i, float height) {
  Image* back = MakeImage(parent, "Achivement" + std::to_string(i), RowPlace(i, height), palette::kPanelLight, "row");
  GameObject* row = back->gameObject();
  auto* box = row->AddComponent<AchivemantBox>();
  const float icon = height - 24;
  box->Map_ic = MakeImage(row, "Map_ic", Place::At({0, 0.5f}, {20 + icon * 0.5f, 0}, {icon, icon}), palette::kText);
  // Where the texts begin: a margin of 20, the icon and another 20. At height 200 the icon is 176
  // wide, spans 20 to 196, and the texts start at 216. Shifting a stretched rectangle by left / 2
  // and narrowing it by left moves its left edge by the full amount and keeps its right edge in
  // place.
  const float left = 40 + icon;
  box->MapName_txt = MakeText(row, "MapName_txt", {{0, 0.62f}, {0.62f, 1}, {left * 0.5f, 0}, {-left, 0}}, "", 40,
                              palette::kGold, Text::Anchor::MiddleLeft);
  box->CurrantBonusSpeed_txt =
      MakeText(row, "CurrantBonusSpeed_txt", {{0, 0.36f}, {0.62f, 0.62f}, {left * 0.5f, 0}, {-left, 0}}, "", 32,
               palette::kText, Text::Anchor::MiddleLeft);
  box->CurrantSpeed_Slider =
      MakeSlider(row, "CurrantSpeed_Slider", {{0, 0.2f}, {0.62f, 0.32f}, {left * 0.5f, 0}, {-left, 0}}, 0, 100);
  box->CurrantSpeed_Star_Slider =
      MakeSlider(row, "CurrantSpeed_Star_Slider", {{0, 0.05f}, {0.62f, 0.15f}, {left * 0.5f, 0}, {-left, 0}}, 0, 5,
                 palette::kButtonBlue);
  box->CurrantSpeed_txt = MakeText(row, "CurrantSpeed_txt", {{0.62f, 0}, {0.8f, 1}, {}, {}}, "", 36);
  box->Get_btn = MakeButton(
      row, "Get_btn", {{0.81f, 0.2f}, {0.98f, 0.8f}, {}, {}}, "GET", [box] { box->Get_btn_press(); },
      palette::kButtonGreen, nullptr, 40);
  box->GetBtn_Active_Spr = Sprite::Named("button_active");
  box->GetBtn_Deactive_Spr = Sprite::Named("button_inactive");
  return box;
}

// Builds one block for a track: its name in the left 18 percent, then one cell per mega horse in
// the order of def.megaHorses. That order becomes the index used by the claim buttons.
MegaHorseBox* MakeMegaHorseBlock(GameObject* parent, size_t i, float height, const TrackDef& def) {
  Image* back = MakeImage(parent, "MegaHorses" + std::to_string(i), RowPlace(i, height), palette::kPanelLight, "row");
  GameObject* block = back->gameObject();
  auto* box = block->AddComponent<MegaHorseBox>();
  box->GetBtn_Active_Spr = Sprite::Named("button_active");
  box->GetBtn_Deactive_Spr = Sprite::Named("button_inactive");
  MakeText(block, "Track_txt", {{0, 0}, {0.18f, 1}, {}, {-10, 0}}, def.MapName, 32, palette::kGold);
  const size_t n = def.megaHorses.size();
  // The remaining 82 percent is split evenly: three horses get about 0.273 each, starting at 0.18,
  // 0.453 and 0.727. The minimum of 1 avoids a division by zero for a track without mega horses,
  // whose block then shows just its name.
  const float share = 0.82f / static_cast<float>(std::max<size_t>(n, 1));
  for (size_t r = 0; r < n; ++r) {
    const float x0 = 0.18f + share * static_cast<float>(r);
    GameObject* cell = MakeRect(block, "Hores" + std::to_string(r), {{x0, 0}, {x0 + share, 1}, {}, {-10, -10}});
    Hores row;
    row.Hores_ic = MakeImage(cell, "Hores_ic", {{0, 0.15f}, {0.4f, 0.95f}, {}, {}}, palette::kText);
    row.MapName_txt = MakeText(cell, "MapName_txt", {{0.4f, 0.55f}, {1, 1}, {}, {}}, "", 32);
    row.Value_txt = MakeText(cell, "Value_txt", {{0.4f, 0.1f}, {1, 0.5f}, {}, {}}, "0/0", 36, palette::kGold);
    // Captured by value, so each button keeps its own number. It equals the entry's position in
    // box->Hores because every pass appends exactly one entry; skipping or reordering entries
    // would make a button claim another horse.
    const int32_t no = static_cast<int32_t>(r);
    row.Claim_btn = MakeButton(
        cell, "Claim_btn", {{0.42f, 0.08f}, {0.98f, 0.52f}, {}, {}}, MegaHorseBox::kClaimCaption,
        [box, no] { box->Claim_btn_press(no); }, palette::kButtonGreen, nullptr, 32);
    // The button covers nearly the same area as the count in Value_txt, so it starts hidden and
    // leaves the count readable.
    row.Claim_btn->gameObject()->SetActive(false);
    // The entry goes in by copy, so its widget pointers must all be set before this line.
    box->Hores.push_back(row);
  }
  return box;
}

// Builds the screen and returns its component, because the gift-box and claim builders still have
// to attach to it. Both lists are filled here, one child per index, with the row height worked out
// once and shared.
Collaction_pnl* BuildCollection(BuildContext& ctx) {
  UiManager* ui = ctx.ui;
  GameObject* body = nullptr;
  GameObject* panel = MakePanel(ctx.canvas, "Collaction_pnl", kCollectionSize, "COLLECTION", &body);
  ui->Collaction_pnl = panel;
  auto* c = panel->AddComponent<Collaction_pnl>();
  MakeCloseButton(body, panel);

  GameObject* tabs = MakeRect(body, "Tabs", Place::Top(kTabsHeight, kTabsTop));
  // The badge is the tab button's first child, so the button carries no caption child before it.
  c->Achivement_btn =
      MakeButton(tabs, "Achivement_btn", {{0.02f, 0}, {0.36f, 1}, {}, {-10, 0}}, "", nullptr, palette::kButtonBlue);
  GameObject* tabObj = c->Achivement_btn->gameObject();
  Image* badge = MakeImage(tabObj, "Badge", Place::At({1, 1}, {-14, -14}, {44, 44}), palette::kButtonRed, "badge");
  badge->raycastTarget = false;
  badge->gameObject()->SetActive(false);
  // Added after the badge to keep the badge at child 0. Passing this text as the button's caption
  // would put it first.
  MakeText(tabObj, "Label", Place::Fill(8), "SPEED BONUS", 36);
  Button* megaTab = MakeButton(tabs, "MegaHores_btn", {{0.36f, 0}, {0.7f, 1}, {}, {-10, 0}}, "MEGA HORSES", nullptr,
                               palette::kButtonBlue, nullptr, 36);
  // The handler holds the component and reads its fields at the press, so it does not matter that
  // BuildGiftBoxPanel fills in GiftBox_pnl later.
  MakeButton(
      tabs, "Gift_btn", {{0.7f, 0}, {0.98f, 1}, {}, {-10, 0}}, "GIFT BOX", [c] { c->Gift_btn_press(); },
      palette::kButtonRed, nullptr, 36);

  // The mega-horse tab is up when the screen first opens: the achievements tab is a step
  // of its own in the tutorial.
  const size_t trackCount = ctx.tracks.size();
  const float listHeight = kCollectionSize.y - kListTop - kListBottom;
  const float rowHeight = RowHeight(listHeight, trackCount);
  c->Achivement_pnl = MakeRect(body, "Achivement_pnl", ListPlace());
  c->AchivementParent = MakeRect(c->Achivement_pnl, "AchivementParent", Place::Fill());
  for (size_t i = 0; i < trackCount; ++i) MakeAchievementRow(c->AchivementParent, i, rowHeight);
  c->Achivement_pnl->SetActive(false);

  c->MegaHores_pnl = MakeRect(body, "MegaHores_pnl", ListPlace());
  c->MegaHoresParent = MakeRect(c->MegaHores_pnl, "MegaHoresParent", Place::Fill());
  // A block needs both a built track and its definition, so the shorter list sets the count. The
  // row height still comes from trackCount, which keeps row i level with row i of the other tab.
  for (size_t i = 0; i < trackCount && i < ctx.content.tracks.size(); ++i)
    MakeMegaHorseBlock(c->MegaHoresParent, i, rowHeight, ctx.content.tracks[i]);

  // Each tab handler shows its own panel and hides the other, so one of the two is up after a
  // press. Here the panel is switched on before Achivment_btn_press runs, so that call finds the
  // achievements tab already active.
  c->Achivement_btn->onClick.AddListener([c] {
    c->Achivement_pnl->SetActive(true);
    c->MegaHores_pnl->SetActive(false);
    c->Achivment_btn_press();
  });
  megaTab->onClick.AddListener([c] {
    c->MegaHores_pnl->SetActive(true);
    c->Achivement_pnl->SetActive(false);
  });
  auto* marks = tabs->AddComponent<TabMarks>();
  marks->tabs = {{c->Achivement_btn, c->Achivement_pnl}, {megaTab, c->MegaHores_pnl}};

  // BuildMainScreen makes this button without a handler, so it must have run first; without the
  // button, nothing here links the main screen to the collection. The press opens the collection,
  // and the gift-box panel is reached from there.
  if (ui->GiftBox_Btn) ui->GiftBox_Btn->onClick.AddListener([panel] { panel->SetActive(true); });
  return c;
}

// The component is returned for the gift-box panel to hold, while the UiManager gets the panel
// object. No close button is added, so CONTINUE is the way out that this builder provides.
MegaHores_pnl* BuildMegaHorsePanel(BuildContext& ctx) {
  GameObject* body = nullptr;
  GameObject* panel = MakePanel(ctx.canvas, "MegaHores_Pnl", kPopupSize, "MEGA HORSE", &body);
  ctx.ui->MegaHores_Pnl = panel;
  auto* p = panel->AddComponent<MegaHores_pnl>();
  p->Hores_ic = MakeImage(body, "Hores_ic", Place::At({0.5f, 0.6f}, {}, {380, 380}), palette::kText);
  p->Value_txt = MakeText(body, "Value_txt", Place::At({0.5f, 0.34f}, {}, {600, 70}), "0/0", 56, palette::kGold);
  p->Value_slider = MakeSlider(body, "Value_slider", Place::At({0.5f, 0.27f}, {}, {600, 36}), 0, 1);
  p->Con_btn = MakeButton(
      body, "Continue", Place::At({0.5f, 0.11f}, {}, {360, 120}), "CONTINUE", [panel] { panel->SetActive(false); },
      palette::kButtonGreen);
  return p;
}

void BuildGiftBoxPanel(BuildContext& ctx, Collaction_pnl* collection, MegaHores_pnl* megaPanel) {
  GameObject* body = nullptr;
  GameObject* panel = MakePanel(ctx.canvas, "GiftBox_Pnl", kPopupSize, "GIFT BOX", &body);
  ctx.ui->GiftBox_Pnl = panel;
  // The same panel is registered twice: with the UiManager above and with the collection, whose
  // GIFT BOX button was built before this panel existed.
  collection->GiftBox_pnl = panel;
  auto* g = panel->AddComponent<GiftBox_pnl>();
  g->megaHores_Pnl = megaPanel;
  MakeCloseButton(body, panel);
  MakeImage(body, "Box_ic", Place::At({0.5f, 0.66f}, {}, {300, 300}), palette::kButtonRed, "giftbox");
  g->Parts_txt = MakeText(body, "Parts_txt", Place::At({0.5f, 0.45f}, {}, {700, 70}), "", 52, palette::kGold);
  auto* held = body->AddComponent<LiveLabel>();
  held->label = MakeText(body, "Held_txt", Place::At({0.5f, 0.86f}, {}, {700, 60}), "", 40);
  // A function instead of a fixed text: each call reads the current counter, so the label need not
  // be told when boxes are gained or opened.
  held->source = [] { return "BOXES HELD: " + std::to_string(GameManager::GiftBoxCounter()); };
  g->msg_txt = MakeText(body, "msg_txt", Place::At({0.5f, 0.31f}, {}, {760, 200}), "", 30);
  g->Opan_btn = MakeButton(
      body, "Opan_btn", Place::At({0.5f, 0.11f}, {}, {360, 120}), "OPEN", [g] { g->Opan_btn_press(); },
      palette::kButtonGreen);
}

// Builds the claim panel and also adds the closing animation to the collection's object, which is
// why the collection must exist by now.
void BuildClaimPanel(BuildContext& ctx, Collaction_pnl* collection) {
  GameObject* body = nullptr;
  GameObject* panel = MakePanel(ctx.canvas, "MegaHoresUnlock_pnl", kPopupSize, "CLAIM", &body);
  auto* u = panel->AddComponent<MegaHorseUnlock_pnl>();
  ctx.ui->MegaHoresUnlock_pnl = u;
  MakeCloseButton(body, panel);
  u->Horse_ic = MakeImage(body, "Horse_ic", Place::At({0.5f, 0.6f}, {}, {380, 380}), palette::kText);
  MakeImage(body, "Coin_ic", Place::At({0.3f, 0.31f}, {}, {70, 70}), palette::kGold, "coin");
  u->Pricevalue_txt = MakeText(body, "Pricevalue_txt", Place::At({0.56f, 0.31f}, {}, {300, 80}), "0", 60,
                               palette::kGold, Text::Anchor::MiddleLeft);
  u->Get_btn = MakeButton(
      body, "Get_btn", Place::At({0.5f, 0.11f}, {}, {360, 120}), "GET", [u] { u->Get_btn_press(); },
      palette::kButtonGreen);

  // The claim starts the collection's closing animation; its end puts the claim panel away.
  GameObject* cobj = collection->gameObject();
  auto* anim = cobj->AddComponent<Animator>();
  AnimationClip closing;
  // The keys carry times alone, with no offset, scale or alpha, so the clip serves to measure out
  // 0.3 seconds before its event.
  closing.keys = {{.time = 0}, {.time = kClosingSeconds}};
  closing.events = {{.time = kClosingSeconds, .method = kClosePopupEvent}};
  // No default state is set, unlike on the floating coin label, so the clip has to be started by
  // this name.
  anim->AddState(MegaHorseUnlock_pnl::kPopupClose, closing);
  // Sits on the same object as the Animator whose event it answers, yet hides a different one: the
  // claim panel.
  cobj->AddComponent<ClosePopupEvent>()->Popup = panel;
}

}  // namespace

// Needs the canvas, the UiManager and the tracks in the context, so BuildMainScreen comes first.
// It belongs before BuildInterfacePanels, which puts the tutorial hand on the canvas: panels made
// after the hand would cover it.
void BuildMegaHorsePanels(BuildContext& ctx) {
  Collaction_pnl* collection = BuildCollection(ctx);
  MegaHores_pnl* megaPanel = BuildMegaHorsePanel(ctx);
  BuildGiftBoxPanel(ctx, collection, megaPanel);
  BuildClaimPanel(ctx, collection);
}

}  // namespace paddock::scenes
