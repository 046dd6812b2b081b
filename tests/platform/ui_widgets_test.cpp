/*
 * Checks the rules that widgets and their events keep on their own, by calling setters directly
 * with no pointer events and no frames. The slider tests cover clamping, rounding and when a
 * change is announced, with `changes` recording each notice. The others cover the toggle's
 * notices, handlers that edit their own event's list, sprites shared by name, and references
 * inside a cloned widget.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/UI.h"

using namespace platform;

namespace {

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    slider = world.CreateObject("slider")->AddComponent<Slider>();
    slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
  }
  World world;
  Slider* slider = nullptr;
  std::vector<float> changes;
};

TEST_F(SliderTest, ValueIsAlwaysClampedToTheRange) {
  struct Case {
    float min, max, set, expected;
  };
  const Case cases[] = {
      {0, 100, 50, 50}, {0, 100, -5, 0},  {0, 100, 250, 100}, {10, 20, 15, 15},
      {10, 20, 5, 10},  {10, 20, 25, 20}, {5, 5, 7, 5},  // an empty range holds one value
      {20, 10, 15, 20},                                  // a minimum above the maximum wins
      {20, 10, 30, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] set " << c.set);
    Slider s;
    s.SetMaxValue(c.max);
    s.SetMinValue(c.min);
    // The maximum is set on both sides of the minimum, so both bounds of the case are in force
    // whatever range the slider held in between.
    s.SetMaxValue(c.max);
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.value(), c.expected);
  }
}

TEST_F(SliderTest, ChangingTheRangeReclampsAndNotifies) {
  slider->SetMaxValue(100);
  slider->SetValue(80);
  // Drops the notices from the setup, so the list checked below holds those caused by range
  // changes.
  changes.clear();

  slider->SetMaxValue(50);  // the value has to come down with it
  EXPECT_FLOAT_EQ(slider->value(), 50);
  slider->SetMinValue(60);  // now above the old maximum: pushed up to the new floor
  EXPECT_FLOAT_EQ(slider->value(), 60);
  slider->SetMaxValue(200);
  EXPECT_FLOAT_EQ(slider->value(), 60);  // widening never moves it
  EXPECT_EQ(changes, (std::vector<float>{50, 60}));

  // The track level bar: minimum, maximum, then value, each frame.
  slider->SetMinValue(10);
  // The value is still 60 when the minimum drops to 10. This line pulls it down to 20, and then 15
  // gives (15 - 10) / (20 - 10) = 0.5.
  slider->SetMaxValue(20);
  slider->SetValue(15);
  EXPECT_FLOAT_EQ(slider->value(), 15);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
}

TEST_F(SliderTest, WholeNumbersRoundAndBadInputIsIgnored) {
  slider->SetMaxValue(10);
  slider->wholeNumbers = true;
  slider->SetValue(3.4f);
  EXPECT_FLOAT_EQ(slider->value(), 3);
  slider->SetValue(3.6f);
  EXPECT_FLOAT_EQ(slider->value(), 4);

  changes.clear();
  slider->SetValue(std::numeric_limits<float>::quiet_NaN());
  // NaN must be turned away before it is stored: comparisons with it are false, so later clamping
  // could not be relied on.
  slider->SetMinValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(slider->value(), 4);
  EXPECT_FLOAT_EQ(slider->minValue(), 0);
  slider->SetValue(4);  // no change, no notice
  EXPECT_TRUE(changes.empty());
  slider->SetValueWithoutNotify(7);
  EXPECT_FLOAT_EQ(slider->value(), 7);
  EXPECT_TRUE(changes.empty());
}

TEST(ToggleTest, NotifiesOnlyRealChanges) {
  World world;
  auto* t = world.CreateObject("toggle")->AddComponent<Toggle>();
  std::vector<bool> seen;
  t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  t->SetIsOn(true);  // already on
  t->SetIsOn(false);
  t->SetIsOnWithoutNotify(true);
  t->SetIsOn(true);
  t->Press();
  // The toggle starts on. The two notices come from SetIsOn(false) and from Press; the silent
  // change back to true leaves no entry, and setting true again changes nothing.
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
  EXPECT_FALSE(t->isOn());
}

TEST(UIEventTest, HandlersMayChangeTheListWhileItRuns) {
  ButtonClickedEvent e;
  int a = 0, b = 0;
  e.AddListener([&] {
    ++a;
    e.AddListener([&] { ++b; });  // runs from the next Invoke
  });
  e.Invoke();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  // Clears the first handler and the one it added, so the second half starts from an empty list.
  e.RemoveAllListeners();
  e.AddListener([&] {
    // The handler goes on to use its captures after this, so Invoke has to keep the running
    // handler alive even though the list no longer holds it.
    e.RemoveAllListeners();
    ++a;
  });
  e.AddListener([&] { ++b; });
  e.Invoke();  // the first handler clears the list: the second no longer runs
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(e.listenerCount(), 0u);
}

TEST(SpriteTest, OneSpritePerName) {
  // Identity is by address: asking for the same name again must give the same object, so sprites
  // can be compared as pointers.
  const Sprite* a = Sprite::Named("Track_1");
  EXPECT_EQ(a, Sprite::Named("Track_1"));
  EXPECT_NE(a, Sprite::Named("Track_2"));
  EXPECT_EQ(a->name, "Track_1");
}

TEST(WidgetCloneTest, ReferencesInsideTheCopyPointAtTheCopy) {
  World world;
  GameObject* root = world.CreateObject("toggle");
  auto* toggle = root->AddComponent<Toggle>();
  GameObject* mark = world.CreateObject("mark", root);
  toggle->graphic = mark->AddComponent<Image>();
  int clicks = 0;
  toggle->onValueChanged.AddListener([&](bool) { ++clicks; });

  GameObject* copy = world.Instantiate(*root);
  auto* t2 = copy->GetComponent<Toggle>();
  // A plain member copy would still point at the original's mark, and switching the copy would
  // then affect the wrong image.
  EXPECT_EQ(t2->graphic, copy->GetChild(0)->GetComponent<Image>());
  t2->SetIsOn(false);  // scene bindings travel with the copy
  // The copied handler holds the same reference to `clicks`, so a change on the copy is counted
  // here.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
