// Every scene reference of the interface, the game manager and the panels is set in the
// shipped game scene, and the list checked here is every public pointer each header declares,
// so a reference added to a component and not to its scene fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boosts/TimedBoost.h"
#include "boosts/Wecomeback_pnl.h"
#include "megahorses/Collaction_pnl.h"
#include "megahorses/GiftBox_pnl.h"
#include "megahorses/MegaHorseBox.h"
#include "scenes/Widgets.h"
#include "support/GameFixture.h"
#include "ui/LevelUp_pnl.h"
#include "ui/Setting.h"
#include "ui/UiManager.h"

namespace paddock::test {
namespace {

// One row of the comparison. The name is the member's own spelling, taken from the macro argument,
// and set records whether the pointer was non-null at the moment ReferencesOf ran, so a row
// doesn't follow later assignments.
struct Reference {
  std::string name;
  bool set;
  bool fromScene = true;  // false: the game sets it when its panel opens
};
// clang-format off
#define REF(member) Reference{#member, c.member != nullptr}
// The row still takes part in the comparison of names with the header, but a null pointer in it is
// accepted. Check tests `set || !fromScene`, so a null mapManagment gives false || true and
// passes, while a null Get_btn gives false || false and fails.
#define SET_WHEN_OPENED(member) Reference{#member, c.member != nullptr, false}
// clang-format on

std::vector<Reference> ReferencesOf(const UiManager& c) {
  // Rows must stand in the order the header declares the members, since Check compares the two
  // lists element by element. Two swapped rows fail just as a missing one does.
  return {REF(Main_Coin_txt),
          REF(MapRating_txt),
          REF(MapRating_slider),
          REF(MainLevel_txt),
          REF(MainLevelUp_Slider),
          REF(MainLevelUp_btn),
          REF(Map_Name_txt),
          REF(Total_Hores_txt),
          REF(Hores_Earn_Coin_txt),
          REF(Currrant_Lvl_txt),
          REF(Target_Lvl_txt),
          REF(Update_Level_Coin_txt),
          REF(UpdateLevel_btn),
          REF(UpdateLevel_btn_Active_Spr),
          REF(UpdateLevel_btn_Deactive_Spr),
          REF(Level_Up_slider),
          REF(MapScrollbar),
          REF(GiftBox_txt),
          REF(GiftBox_Btn),
          REF(GiftBox_Pnl),
          REF(Collaction_pnl),
          REF(MegaHores_Pnl),
          REF(MegaHoresUnlock_pnl),
          REF(BootTime),
          REF(Plus2Hores),
          REF(TwoXExperience),
          REF(BoostTime_pnl),
          REF(Plus2Hores_pnl),
          REF(Twox_Experience_pnl),
          REF(Reward_pnl),
          REF(Two_x_Earning_slider),
          REF(TwoX1Min_PS),
          REF(TwoX1Min_btn),
          REF(WelComeBack_pnl),
          REF(Investment_pnl),
          REF(Investment_txt),
          REF(GetReward_pnl),
          REF(RewardValue_txt),
          REF(RewardMsg_txt),
          REF(levelUp_Pnl),
          REF(MapRatingIncreseEffact_pnl),
          REF(MapRatingIncreseEffact_MapRating_slider),
          REF(MapRatingIncreseEffact_MapRating_txt),
          REF(MapRatingIncreseEffact_MapName_txt),
          REF(RateUs_pnl),
          REF(NotEnufeCoins_pnl),
          REF(NotEnufeCoins_Title_txt),
          REF(NotEnufeCoins_Msg_txt),
          REF(NotEnufeCoins_Coins_txt),
          REF(Setting_pnl),
          REF(Privacy_pnl),
          REF(Hand),
          REF(MainCam),
          REF(LinkMessage)};
}
std::vector<Reference> ReferencesOf(const GameManager& c) {
  return {REF(CurrantMap), REF(Coins_PS), REF(DoubleCoinsEarning_PS), REF(EarningCoins_prefab)};
}
std::vector<Reference> ReferencesOf(const Collaction_pnl& c) {
  return {REF(GiftBox_pnl),    REF(AchivementParent), REF(MegaHoresParent),
          REF(Achivement_btn), REF(Achivement_pnl),   REF(MegaHores_pnl)};
}
std::vector<Reference> ReferencesOf(const AchivemantBox& c) {
  return {SET_WHEN_OPENED(mapManagment), REF(MapName_txt),         REF(CurrantBonusSpeed_txt),    REF(Map_ic),
          REF(CurrantSpeed_txt),         REF(CurrantSpeed_Slider), REF(CurrantSpeed_Star_Slider), REF(Get_btn),
          REF(GetBtn_Active_Spr),        REF(GetBtn_Deactive_Spr)};
}
std::vector<Reference> ReferencesOf(const GiftBox_pnl& c) {
  return {REF(Parts_txt), REF(msg_txt), REF(Opan_btn), REF(megaHores_Pnl)};
}
std::vector<Reference> ReferencesOf(const MegaHores_pnl& c) {
  return {REF(Hores_ic), REF(Value_txt), REF(Value_slider), REF(Con_btn)};
}
std::vector<Reference> ReferencesOf(const MegaHorseBox& c) {
  return {SET_WHEN_OPENED(mapManagment), REF(GetBtn_Active_Spr), REF(GetBtn_Deactive_Spr)};
}
std::vector<Reference> ReferencesOf(const MegaHorseUnlock_pnl& c) {
  return {REF(Horse_ic), REF(Pricevalue_txt), REF(Get_btn), SET_WHEN_OPENED(mapManagment)};
}
std::vector<Reference> ReferencesOf(const TimedBoost& c) {
  return {REF(Timer), REF(Timer_txt), REF(Slider), REF(particleSystem)};
}
std::vector<Reference> ReferencesOf(const Wecomeback_pnl& c) {
  return {REF(Coins_txt), REF(slider), REF(Double_Coins_txt)};
}
std::vector<Reference> ReferencesOf(const LevelUp_pnl& c) {
  return {REF(LevelUpPnl_Level_txt),     REF(Bonus_txt), REF(NewTrack_txt), REF(Map_ic), REF(Lock_ic),
          REF(LevelUpPnl_LevelUp_slider)};
}
std::vector<Reference> ReferencesOf(const Setting& c) {
  return {REF(sount_toggle), REF(Music_toggle), REF(Vibration_toggle)};
}

#undef REF
#undef SET_WHEN_OPENED

// The public `Type* name = nullptr;` members of `cls` in `header`, in declaration order.
std::vector<std::string> DeclaredReferences(const std::string& header, const std::string& cls) {
  // A header that can't be opened leaves the text empty, so the class search below fails and
  // reports it.
  std::ifstream in(std::string(PADDOCK_SOURCE_DIR) + "/" + header);
  std::stringstream text;
  text << in.rdbuf();
  // The match results hold iterators into this string, so it must be a named value that outlives
  // them.
  const std::string s = text.str();
  std::smatch m;
  // Between the class name and its brace neither ';' nor '{' may occur, which skips a forward
  // declaration such as `class Setting;` but lets a base class list through. The word boundary
  // keeps Setting from matching a longer name that begins with it. This is EXPECT and not ASSERT
  // because a fatal assertion can't be used in a function that returns a value.
  EXPECT_TRUE(std::regex_search(s, m, std::regex("(^|\n)(class|struct) " + cls + "\\b[^;{]*\\{")))
      << cls << " not found in " << header;
  if (m.empty()) return {};
  // Members ahead of the first access label are public in a struct and private in a class.
  bool visible = m[2] == "struct";
  const std::regex access(R"(^\s*(public|protected|private):)");
  // Matches an indented declaration with an explicit nullptr initialiser, one to a line, and
  // captures the member name: `  Toggle* sount_toggle = nullptr;` yields sount_toggle. A pointer
  // has to be written in this form to be counted as a reference.
  const std::regex pointer(R"(^\s+(?:const\s+)?[\w:]+\*\s+(\w+)\s*=\s*nullptr;)");
  std::vector<std::string> out;
  // The search has already consumed the class's opening brace, so the scan starts one level deep.
  // The closing brace brings it to zero and ends the loop, which keeps a second class in the same
  // header, such as AchivemantBox beside Collaction_pnl, out of the list.
  int depth = 1;
  std::istringstream lines(m.suffix().str());
  for (std::string line; depth > 0 && std::getline(lines, line);) {
    std::smatch a;
    // Labels inside a nested type are ignored, so they can't change the visibility of the outer
    // class's members.
    if (depth == 1 && std::regex_search(line, a, access)) visible = a[1] == "public";
    std::smatch p;
    if (depth == 1 && visible && std::regex_search(line, p, pointer)) out.push_back(p[1]);
    // Depth changes only after the line has been examined. A line `struct Row {` is judged at
    // depth 1 and raises it to 2, the fields inside are skipped, and `};` returns to 1 for the
    // members that follow.
    depth += static_cast<int>(std::count(line.begin(), line.end(), '{')) -
             static_cast<int>(std::count(line.begin(), line.end(), '}'));
  }
  return out;
}

class SceneReferencesTest : public GameFixture {
 protected:
  // Content and settings are assigned before StartGame so that the game starts with the
  // repository's own content folder.
  void SetUp() override {
    content = scenes::LoadGameContent(PADDOCK_SOURCE_DIR "/content");
    settings = scenes::LoadSettings(PADDOCK_SOURCE_DIR "/content");
    StartGame();
  }

  // T selects the ReferencesOf overload, while header and cls are only text for the parser, so all
  // three must name the same type.
  template <class T>
  void Check(const std::string& header, const std::string& cls) {
    SCOPED_TRACE(cls);
    std::vector<T*> found;
    for (const auto& obj : world->objects())
      if (T* c = obj->GetComponent<T>()) found.push_back(c);
    // The code below reads found[0], so an empty result has to leave Check here. Only this call
    // returns; the test goes on to the next component.
    ASSERT_FALSE(found.empty()) << "the shipped scene has no " << cls;
    std::vector<std::string> listed;
    // The names are the same for every instance, so the first one is enough for the comparison
    // with the header.
    for (const Reference& r : ReferencesOf(*found[0])) listed.push_back(r.name);
    EXPECT_EQ(listed, DeclaredReferences(header, cls)) << "this test lists every reference the header declares";
    // Each instance has its own pointers, so one badly wired object among several is still found
    // and named.
    for (T* c : found)
      for (const Reference& r : ReferencesOf(*c))
        EXPECT_TRUE(r.set || !r.fromScene)
            << cls << "." << r.name << " on " << c->gameObject()->name << " is not set by the scene";
  }
};

// A new component type needs both a ReferencesOf overload and a call here; the overload alone
// checks nothing.
TEST_F(SceneReferencesTest, EveryReferenceOfTheShippedGameSceneIsSet) {
  Check<UiManager>("ui/UiManager.h", "UiManager");
  Check<GameManager>("core/GameManager.h", "GameManager");
  Check<Collaction_pnl>("megahorses/Collaction_pnl.h", "Collaction_pnl");
  Check<AchivemantBox>("megahorses/Collaction_pnl.h", "AchivemantBox");
  Check<GiftBox_pnl>("megahorses/GiftBox_pnl.h", "GiftBox_pnl");
  Check<MegaHores_pnl>("megahorses/GiftBox_pnl.h", "MegaHores_pnl");
  Check<MegaHorseBox>("megahorses/MegaHorseBox.h", "MegaHorseBox");
  Check<MegaHorseUnlock_pnl>("megahorses/MegaHorseBox.h", "MegaHorseUnlock_pnl");
  Check<TimedBoost>("boosts/TimedBoost.h", "TimedBoost");
  Check<Wecomeback_pnl>("boosts/Wecomeback_pnl.h", "Wecomeback_pnl");
  Check<LevelUp_pnl>("ui/LevelUp_pnl.h", "LevelUp_pnl");
  Check<Setting>("ui/Setting.h", "Setting");
}

// The rest of a component's code takes its references as given, so a scene that leaves one
// unset stops the game when the component wakes, naming the component, its object and the
// reference.
TEST(SceneReferencesDeathTest, AComponentWithAMissingReferenceStopsTheGameNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, and the threadsafe style starts that child by running the
  // test binary again. The panel is inactive while the toggles are assigned, so that the component
  // wakes at the final SetActive(true). Only Vibration_toggle is left null by then, which makes
  // the reference named in the message unambiguous.
  EXPECT_DEATH(
      {
        World world(WorldConfig{.seed = 1});
        GameObject* panel = world.CreateObject("Setting_pnl");
        panel->SetActive(false);
        auto* setting = panel->AddComponent<Setting>();
        setting->sount_toggle = scenes::MakeToggle(panel, "Sound", scenes::Place::Fill(), "SOUND");
        setting->Music_toggle = scenes::MakeToggle(panel, "Music", scenes::Place::Fill(), "MUSIC");
        panel->SetActive(true);
      },
      "Setting on \"Setting_pnl\": the scene leaves Vibration_toggle unset");
}

}  // namespace
}  // namespace paddock::test
