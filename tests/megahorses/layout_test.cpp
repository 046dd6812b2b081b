// The collection screen built from the shipped content: every row of every track fits on
// the screen and can be pressed.
#include <filesystem>

#include "tests/megahorses/MegaFixture.h"

namespace megatest {
namespace {

class ShippedCollectionTest : public MegaFixture {
 protected:
  void SetUp() override {
    content = paddock::scenes::LoadGameContent(std::filesystem::path(PADDOCK_SOURCE_DIR) / "content");
  }
  // A clickable point alone is not enough, since it could lie outside the visible area. It must
  // also fall within the screen, edges included.
  bool Reachable(Button* b) {
    Vector2 p;
    if (!world->Service<UIService>().FindClickPoint(*b, p)) return false;
    return p.x >= 0 && p.y >= 0 && p.x <= world->screenWidth() && p.y <= world->screenHeight();
  }
};

TEST_F(ShippedCollectionTest, EveryClaimAndBankButtonCanBePressed) {
  Start();
  const size_t tracks = gm().AllMapList.size();
  ASSERT_GE(tracks, 6u);
  for (MapManagment* m : gm().AllMapList) {
    // Claim buttons stay hidden until a mega horse has all its parts, so every count is raised to
    // its own target before the screen opens. The speed bonus is set to 100 for the bank buttons.
    m->mapData.CurrantSpeedBonus_sliderValue() = 100;
    for (MagaHores& h : m->mapData.MagaHoresList) h.CurrantValue() = h.UnloackValue;
  }
  OpenCollection();
  Frame();
  for (size_t t = 0; t < tracks; ++t) {
    MegaHorseBox& box = megaBlock(static_cast<int>(t));
    // Each mega horse in the content must have a row, or the loop below would skip the ones left
    // out.
    EXPECT_EQ(box.Hores.size(), track(static_cast<int>(t)).mapData.MagaHoresList.size());
    for (size_t r = 0; r < box.Hores.size(); ++r)
      EXPECT_TRUE(Reachable(box.Hores[r].Claim_btn)) << "track " << t << " row " << r;
  }
  // The bank buttons are checked separately, after switching to the achievement view.
  ASSERT_TRUE(Click(collection().Achivement_btn));
  Frame();
  for (size_t t = 0; t < tracks; ++t) EXPECT_TRUE(Reachable(achievement(static_cast<int>(t)).Get_btn)) << "track " << t;
}

}  // namespace
}  // namespace megatest
