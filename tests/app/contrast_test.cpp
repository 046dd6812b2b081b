// Every text the player reads stands out from what is drawn under it: on the main screen and
// on every panel, each label's letters keep a contrast ratio of at least 4.5:1 (the web's
// accessibility rule for ordinary text) against the pixels under them. Measured on the
// program's own picture: each state is drawn twice, with and without its texts, so the pixels
// that change are the letters and the second picture is what lies under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/Headless.h"
#include "app/lib/Screenshot.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "boosts/Wecomeback_pnl.h"
#include "core/GameManager.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MagaHores.h"
#include "megahorses/MegaHorseBox.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "platform/UIService.h"
#include "support/OffscreenGame.h"
#include "tracks/MapManagment.h"
#include "ui/LevelUp_pnl.h"
#include "ui/UiManager.h"

using namespace paddock;
using namespace paddock::app;
using platform::GameObject;
using platform::sdl::Picture;

namespace {

constexpr double kMinimumContrast = 4.5;

double Linear(uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t argb) {
  return 0.2126 * Linear((argb >> 16) & 0xff) + 0.7152 * Linear((argb >> 8) & 0xff) + 0.0722 * Linear(argb & 0xff);
}

double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int Difference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
  return d;
}

bool Under(const GameObject* obj, const GameObject* root) {
  for (; obj; obj = obj->parent())
    if (obj == root) return true;
  return false;
}

struct Label {
  const platform::Text* text;
  platform::Rect bounds;  // picture pixels, y down
};

class TextContrast : public testing::Test, protected test::OffscreenGame {
 protected:
  void SetUp() override {
    platform::Debug::Quiet(true);
    const std::string error = Open();
    ASSERT_TRUE(error.empty()) << error;
    Run(3);
  }
  void TearDown() override { platform::Debug::Quiet(false); }

  platform::World& world() { return session->world(); }
  UiManager& ui() { return *UiManager::inst; }
  void Run(double seconds) {
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      session->Step(kFrameTime);
      view->Advance(world(), kFrameTime);
    }
  }

  // The labels drawn now under `root` (everything, when null), with where they are drawn.
  std::vector<Label> Labels(const GameObject* root) {
    std::vector<Label> out;
    world().Service<platform::UIService>().ForEachDrawable([&](const platform::UIDrawable& d) {
      auto* t = dynamic_cast<const platform::Text*>(d.graphic);
      if (!t || t->text.empty() || d.color.a <= 0.01f) return;
      if (root && !Under(t->gameObject(), root)) return;
      platform::Rect r = d.bounds;
      if (d.clipped) r = platform::Rect::Intersect(r, d.clip);
      out.push_back({t, {r.x, kScreenshotHeight - r.yMax(), r.width, r.height}});
    });
    return out;
  }

  // Draws the state as it is and without its texts, and checks every label under `root`.
  void Measure(const std::string& state, const GameObject* root) {
    SCOPED_TRACE(state);
    view->Draw(world());
    const Picture with = video->ReadPixels();
    std::vector<Label> labels = Labels(root);
    ASSERT_FALSE(labels.empty());
    std::vector<std::pair<platform::Text*, float>> hidden;
    world().Service<platform::UIService>().ForEachDrawable([&](const platform::UIDrawable& d) {
      if (auto* t = dynamic_cast<const platform::Text*>(d.graphic)) {
        auto* text = const_cast<platform::Text*>(t);
        hidden.push_back({text, text->color.a});
        text->color.a = 0;
      }
    });
    view->Draw(world());
    const Picture without = video->ReadPixels();
    for (auto& [t, a] : hidden) t->color.a = a;
    if (const char* dir = std::getenv("PADDOCK_SHOTS")) {
      std::string name = state;
      std::replace(name.begin(), name.end(), ' ', '-');
      std::string error;
      platform::sdl::SavePicturePng(with, std::string(dir) + "/contrast-" + name + ".png", error);
    }
    for (const Label& l : labels) {
      const int x0 = std::max(0, static_cast<int>(std::floor(l.bounds.x)));
      const int y0 = std::max(0, static_cast<int>(std::floor(l.bounds.y)));
      const int x1 = std::min(with.width, static_cast<int>(std::ceil(l.bounds.xMax())));
      const int y1 = std::min(with.height, static_cast<int>(std::ceil(l.bounds.yMax())));
      int most = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) most = std::max(most, Difference(with.At(x, y), without.At(x, y)));
      if (l.bounds.width < 1 || l.bounds.height < 1) continue;  // scrolled out of its view
      // Not a pixel changed: the label is drawn in the very colour under it.
      EXPECT_GT(most, 0) << "\"" << l.text->text << "\" (" << l.text->gameObject()->name << ") cannot be seen";
      if (most == 0) continue;
      // The letters' cores: the pixels the text changed most, not their soft edges.
      std::vector<double> ratios;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          if (Difference(with.At(x, y), without.At(x, y)) * 20 >= most * 17)
            ratios.push_back(Contrast(with.At(x, y), without.At(x, y)));
      std::sort(ratios.begin(), ratios.end());
      const double low = ratios[ratios.size() / 10];
      EXPECT_GE(low, kMinimumContrast) << "\"" << l.text->text << "\" (" << l.text->gameObject()->name << " under "
                                       << (l.text->gameObject()->parent() ? l.text->gameObject()->parent()->name : "")
                                       << ") reads " << low << ":1 against what is under it";
    }
  }
};

TEST_F(TextContrast, EveryTextOnTheMainScreenAndEveryPanelStandsOut) {
  // A screen with something in every place: the second track for sale, the offers up, the
  // player level-up waiting, a gift box held.
  ui().Privacy_pnl->SetActive(false);
  GameManager::LevelNo() = 3;
  GameManager::TotalCoins() = 20000;
  GameManager::GiftBoxCounter() = 2;
  ui().UpdateValue_Map_btn();
  for (GameObject* offer : {ui().BootTime, ui().Plus2Hores, ui().TwoXExperience}) offer->SetActive(true);
  GameManager::LevelPrograss() = 100;
  GameManager::inst->MainLevelPrograssUp(0);
  Run(2);
  Measure("main screen", nullptr);
  // A coin label rising from the finish line over the turf.
  GameObject* label = nullptr;
  for (int f = 0; f < 60 * 60 && !label; ++f) {
    Run(1.0 / 60);
    for (GameObject* c : world().Find("Canvas")->children())
      if (c->activeInHierarchy() && c->name.find("EarningCoins") != std::string::npos) label = c;
  }
  ASSERT_TRUE(label) << "no horse finished a lap in a minute";
  // Where it rises depends on the view; over the open turf in the middle, nothing covers it.
  label->transform.SetPosition({kScreenshotWidth * 0.5f, kScreenshotHeight * 0.45f, 0});
  Run(1.0 / 60);
  Measure("coin label", label);
  // The player level bar instead of its button, and a track level-up the coins do not reach.
  ui().MainLevelUp_btn->gameObject()->SetActive(false);
  ui().MainLevelUp_Slider->gameObject()->SetActive(true);
  GameManager::TotalCoins() = 5;
  Run(0.1);
  Measure("main screen with the level bar", nullptr);
  GameManager::TotalCoins() = 20000;
  // One mega horse claimed, one ready to claim.
  auto& megas = GameManager::inst->AllMapList[0]->mapData.MagaHoresList;
  megas[0].CurrantValue() = megas[0].UnloackValue;
  megas[0].IsClailed() = true;
  megas[1].CurrantValue() = megas[1].UnloackValue;

  // Each panel alone over the main screen, filled the way the game fills it.
  struct Panel {
    const char* name;
    std::function<GameObject*()> open;
  };
  MapManagment* second = GameManager::inst->AllMapList[1];
  const std::vector<Panel> panels = {
      {"level up",
       [&] {
         ui().OpanLevelUp_Pnl();
         return ui().levelUp_Pnl->gameObject();
       }},
      {"price",
       [&] {
         ui().NotEnufeCoinsActive(second->mapData.MapName, second->mapData.UnlockPrice_,
                                  "TO PURCHASE THE TRACK YOU NEED:");
         return ui().NotEnufeCoins_pnl;
       }},
      {"reward",
       [&] {
         ui().GetReward("1.5K", "BONUS COINS");
         return ui().GetReward_pnl;
       }},
      {"welcome back",
       [&] {
         ui().WelComeBack_pnl->SetActive(true);
         return ui().WelComeBack_pnl;
       }},
      {"investment",
       [&] {
         ui().Investment_pnl->SetActive(true);
         return ui().Investment_pnl;
       }},
      {"boost offer",
       [&] {
         ui().BoostTime_pnl->SetActive(true);
         return ui().BoostTime_pnl;
       }},
      {"two horses offer",
       [&] {
         ui().Plus2Hores_pnl->SetActive(true);
         return ui().Plus2Hores_pnl;
       }},
      {"double experience offer",
       [&] {
         ui().Twox_Experience_pnl->SetActive(true);
         return ui().Twox_Experience_pnl;
       }},
      {"double earning offer",
       [&] {
         ui().Reward_pnl->SetActive(true);
         return ui().Reward_pnl;
       }},
      {"rating up",
       [&] {
         ui().MapRatingIncreseActive(2);
         return ui().MapRatingIncreseEffact_pnl;
       }},
      {"rate us",
       [&] {
         ui().RateUs_pnl->SetActive(true);
         return ui().RateUs_pnl;
       }},
      {"settings",
       [&] {
         ui().Setting_pnl->SetActive(true);
         return ui().Setting_pnl;
       }},
      {"privacy",
       [&] {
         ui().Privacy_pnl->SetActive(true);
         return ui().Privacy_pnl;
       }},
      {"gift box",
       [&] {
         ui().GiftBox_Pnl->SetActive(true);
         return ui().GiftBox_Pnl;
       }},
      {"mega horse",
       [&] {
         ui().MegaHores_Pnl->GetComponent<MegaHores_pnl>()->Fill(
             GameManager::inst->AllMapList[0]->mapData.MagaHoresList[0]);
         ui().MegaHores_Pnl->SetActive(true);
         return ui().MegaHores_Pnl;
       }},
      {"claim",
       [&] {
         ui().MegaHoresUnlock_pnl->gameObject()->SetActive(true);
         return ui().MegaHoresUnlock_pnl->gameObject();
       }},
      {"collection",
       [&] {
         GameManager::GiftBoxCounter() = 0;
         ui().Collaction_pnl->SetActive(true);
         return ui().Collaction_pnl;
       }},
      {"collection achievements",
       [&] {
         GameManager::GiftBoxCounter() = 0;
         ui().Collaction_pnl->SetActive(true);
         auto* c = ui().Collaction_pnl->GetComponent<Collaction_pnl>();
         world().Service<platform::UIService>().Click(*c->Achivement_btn);
         return ui().Collaction_pnl;
       }},
      {"link message",
       [&] {
         ui().LinkFailed();
         return ui().LinkMessage;
       }},
  };
  for (const Panel& p : panels) {
    GameObject* root = p.open();
    ASSERT_TRUE(root) << p.name;
    Run(0.5);
    if (!root->activeInHierarchy()) root->SetActive(true);
    Measure(p.name, root);
    for (GameObject* c : world().Find("Canvas")->children())
      if (c->activeSelf() && c->transform.Find("Body")) c->SetActive(false);
    root->SetActive(false);
    GameManager::GiftBoxCounter() = 2;
    Run(0.2);
  }
}

}  // namespace
