// The ad manager: one per run, its start-up requests, the reload rules, the music gate
// around a rewarded video, and its log lines.
#include "ads/AdsFixture.h"
#include "boosts/BootTime_Managment.h"
#include "platform/Audio.h"
#include "ui/AudioManager.h"

namespace paddock::test {
namespace {

using AdmobManagerTest = AdsFixture;

TEST_F(AdmobManagerTest, StartsWithTheInterstitialThenTheVideoThenABannerAtTheBottom) {
  StartGame();
  const auto& r = net().records();
  // The exact count also rules out an extra request at start-up.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].format, AdFormat::Interstitial);
  EXPECT_EQ(r[0].adUnitId, "test-interstitial");
  EXPECT_EQ(r[1].format, AdFormat::Rewarded);
  EXPECT_EQ(r[1].adUnitId, "test-rewarded");
  EXPECT_EQ(r[2].format, AdFormat::Banner);
  EXPECT_EQ(r[2].adUnitId, "test-banner");
  for (const auto& rec : r) EXPECT_EQ(rec.call, Call::Load);
  ASSERT_TRUE(am().bannerView);
  EXPECT_EQ(am().bannerView->position(), AdPosition::Bottom);
  EXPECT_EQ(am().bannerView->size(), AdSize::Banner());
  // The flag is set by the request itself: the network has not delivered a banner yet.
  EXPECT_TRUE(AdmobManger::isBannerShow);
  EXPECT_FALSE(am().Key.has_value());
}

TEST_F(AdmobManagerTest, ASecondManagerRemovesItselfAndTheFirstKeepsItsAdsAndHandlers) {
  StartGame();
  AdmobManger* first = &am();
  // Keeps the ad object itself, so the later comparison shows that it was not replaced by a new
  // request.
  auto video = am().rewardedAd;
  GameObject* other = world->CreateObject("Adsmanager");
  other->AddComponent<AdmobManger>();
  Run(kFrame);
  EXPECT_EQ(AdmobManger::inst, first);
  int managers = 0;
  // Looks through the whole world, because `inst` alone would not reveal a second manager left
  // behind.
  for (const auto& obj : world->objects())
    if (obj->GetComponent<AdmobManger>()) ++managers;
  EXPECT_EQ(managers, 1) << "the second one's object is gone";
  EXPECT_EQ(net().records().size(), 3u) << "the second asked for nothing";
  EXPECT_EQ(am().rewardedAd, video);
  // A load that arrives after the second manager has gone shows that the first still listens, and
  // the count of one shows that its handler is not attached twice.
  LogCapture log;
  LoadVideo();
  EXPECT_EQ(log.CountContaining("HandleRewardedAdLoaded event received"), 1u);
}

TEST_F(AdmobManagerTest, TheManagerOutlivesASceneLoad) {
  StartGame();
  AdmobManger* first = &am();
  // The new scene is built by the same builder as the game, so it passes through the place where a
  // second manager could appear.
  world->RegisterScene(1, [this](World& w) { scenes::BuildGameScene(w, content, settings); });
  world->LoadScene(1);
  Run(kFrame * 2);
  EXPECT_EQ(AdmobManger::inst, first);
  EXPECT_EQ(Loads(AdFormat::Rewarded), 1) << "the new scene's builder made no second manager";
}

// The start-up request is load number 1, so before retry n the count is n, and after it n + 1.
TEST_F(AdmobManagerTest, EachFailedInterstitialIsAskedForAgainOnce10SecondsLater) {
  StartGame();
  for (int failure = 1; failure <= 3; ++failure) {
    SCOPED_TRACE(failure);
    ASSERT_TRUE(net().Fail(AdFormat::Interstitial));
    Run(kFrame);
    // The wait begins after the frame that delivers the failure. 9.9 seconds stays short of the
    // retry and the next 0.2 goes past it, which pins the delay without relying on an exact frame.
    Run(9.9);
    EXPECT_EQ(Loads(AdFormat::Interstitial), failure);
    Run(0.2);
    EXPECT_EQ(Loads(AdFormat::Interstitial), failure + 1);
  }
  // Three failures on top of the first request make four loads. The fourth has no answer, so no
  // timer is running.
  Run(30);
  EXPECT_EQ(Loads(AdFormat::Interstitial), 4) << "an unanswered load is not repeated";
}

TEST_F(AdmobManagerTest, ALoadedInterstitialCancelsTheRetryStillPending) {
  StartGame();
  ASSERT_TRUE(net().Fail(AdFormat::Interstitial));
  Run(kFrame);
  // Makes sure a retry is really pending; otherwise the check that it was cancelled would prove
  // nothing.
  ASSERT_TRUE(am().IsInvoking("RequestInterstitial"));
  am().ShowIntetrtitial();  // none loaded: it asks for one at once
  EXPECT_EQ(Loads(AdFormat::Interstitial), 2);
  ASSERT_TRUE(net().Fill(AdFormat::Interstitial));
  Run(kFrame);
  EXPECT_TRUE(am().IsLoaded());
  EXPECT_FALSE(am().IsInvoking("RequestInterstitial"));
  // Runs past the 10 seconds at which the cancelled retry would have fired.
  Run(12);
  EXPECT_EQ(Loads(AdFormat::Interstitial), 2);
}

TEST_F(AdmobManagerTest, AnOldInterstitialFailingWhileTheNewOneIsLoadedIsNotRetried) {
  StartGame();
  // Holds on to the first ad, since the next request puts a new one in its place. Both are then
  // answered by object, not by format, to control which one loads and which one fails.
  auto old = am().interstitial;
  am().RequestInterstitial();
  ASSERT_TRUE(net().Fill(*am().interstitial));
  Run(kFrame);
  ASSERT_TRUE(net().Fail(*old));
  Run(kFrame);
  EXPECT_FALSE(am().IsInvoking("RequestInterstitial"));
}

// The checks fall at 2.9, 3.1 and 8.1 seconds, around the requests due at 3 and 8. Had the
// repetition survived the fill, the last 20 seconds would have added requests at 13, 18, 23 and
// 28.
TEST_F(AdmobManagerTest, ReloadInterstrialAsksAfter3SecondsThenEvery5UntilOneLoads) {
  StartGame();
  am().ReloadInterstrial();
  Run(2.9);
  EXPECT_EQ(Loads(AdFormat::Interstitial), 1);
  Run(0.2);
  EXPECT_EQ(Loads(AdFormat::Interstitial), 2);
  Run(5);
  EXPECT_EQ(Loads(AdFormat::Interstitial), 3);
  ASSERT_TRUE(net().Fill(AdFormat::Interstitial));
  Run(20);
  EXPECT_EQ(Loads(AdFormat::Interstitial), 3);
}

TEST_F(AdmobManagerTest, AFailedVideoIsAskedForAgain15SecondsLaterUnlessOneLoadedMeanwhile) {
  StartGame();
  LogCapture log;
  ASSERT_TRUE(net().Fail(AdFormat::Rewarded, "No fill."));
  Run(kFrame);
  EXPECT_TRUE(log.Contains("HandleRewardedAdFailedToLoad event received with message: No fill.", LogSeverity::Info));
  Run(14.9);
  EXPECT_EQ(Loads(AdFormat::Rewarded), 1);
  Run(0.2);
  EXPECT_EQ(Loads(AdFormat::Rewarded), 2);

  // Second half: the retry is pending when a direct request makes the third load and that one is
  // filled. The 16 seconds then outlast the 15-second delay, so a surviving retry would show up as
  // a fourth load.
  ASSERT_TRUE(net().Fail(AdFormat::Rewarded));
  Run(kFrame);
  am().RequesRewardedVideo();
  LoadVideo();
  Run(16);
  EXPECT_EQ(Loads(AdFormat::Rewarded), 3) << "the load cancelled the retry";
}

TEST_F(AdmobManagerTest, AWatchRequestWithNoVideoLoadedIsIgnored) {
  StartGame();
  // The panel is opened first so that closing it by mistake would be noticed. The empty key shows
  // that the request is not remembered for a later video.
  ui().BoostTime_pnl->SetActive(true);
  ui().ShowRewardedVideo(AdmobManger::kBoostTime);
  Run(kFrame);
  EXPECT_EQ(Shows(AdFormat::Rewarded), 0);
  EXPECT_FALSE(am().Key.has_value());
  EXPECT_TRUE(ui().BoostTime_pnl->activeSelf()) << "no panel closes";
  EXPECT_FALSE(BootTime_Managment::IsActive);
}

// Sends the network events one at a time with a frame after each, so the grant can be tied to a
// single event. Watch() delivers them together and could not show this.
TEST_F(AdmobManagerTest, TheRewardComesOnlyWithTheEarnedRewardEventAndTheKeyIsKept) {
  StartGame();
  LoadVideo();
  ui().ShowRewardedVideo(AdmobManger::kBoostTime);
  EXPECT_EQ(Shows(AdFormat::Rewarded), 1);
  EXPECT_EQ(am().Key, AdmobManger::kBoostTime);
  net().Open();
  Run(kFrame);
  EXPECT_FALSE(BootTime_Managment::IsActive) << "opening grants nothing";
  LogCapture log;
  net().EarnReward();
  Run(kFrame);
  EXPECT_TRUE(BootTime_Managment::IsActive);
  EXPECT_TRUE(log.Contains("HandleRewardedAdRewarded event received for 10 coins", LogSeverity::Info));
  net().Close();
  Run(kFrame);
  EXPECT_EQ(am().Key, AdmobManger::kBoostTime) << "not cleared after the grant";
  EXPECT_EQ(Loads(AdFormat::Rewarded), 2) << "the close asked for the next video";
}

// Same path as a full watch but without the reward event. The close still has to start the next
// load, and the Loading state shows that the manager now holds the new ad, not the used one.
TEST_F(AdmobManagerTest, AVideoClosedEarlyGrantsNothingAndTheNextOneIsAskedFor) {
  StartGame();
  LoadVideo();
  ui().ShowRewardedVideo(AdmobManger::kBoostTime);
  net().Open();
  net().Close();
  Run(kFrame);
  EXPECT_FALSE(BootTime_Managment::IsActive);
  EXPECT_EQ(Loads(AdFormat::Rewarded), 2);
  EXPECT_TRUE(am().rewardedAd->state() == Ad::State::Loading);
}

TEST_F(AdmobManagerTest, AVideoThatFailsToShowIsReplaced) {
  StartGame();
  LoadVideo();
  LogCapture log;
  ui().ShowRewardedVideo(AdmobManger::kBoostTime);
  // No open or close event follows a failed show, so the replacement has to be requested by the
  // failure handler. The second round shows that the replacement can be watched as usual.
  net().FailShow("Internal error.");
  Run(kFrame);
  EXPECT_TRUE(log.Contains("HandleRewardedAdFailedToShow event received with message: Internal error."));
  EXPECT_EQ(Loads(AdFormat::Rewarded), 2) << "otherwise no video would ever load again";
  LoadVideo();
  ui().ShowRewardedVideo(AdmobManger::kBoostTime);
  EXPECT_EQ(Shows(AdFormat::Rewarded), 2);
}

// Loads and failures go through the scripted network, while openings and closings are raised
// directly on the ad, so no ad has to be shown first. The cases share one running game and happen
// in table order.
TEST_F(AdmobManagerTest, EveryEventLogsItsLineAndLoadFailuresOfTheOthersLogNothing) {
  StartGame();
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* line;  // null: nothing at all is logged
  };
  const Case cases[] = {
      {"interstitial loaded", [this] { net().Fill(AdFormat::Interstitial); }, "HandleAdLoaded event received"},
      {"interstitial opened", [this] { am().interstitial->OnAdOpening.Invoke(); }, "HandleAdOpened event received"},
      {"interstitial closed", [this] { am().interstitial->OnAdClosed.Invoke(); }, "HandleAdClosed event received"},
      {"interstitial failed", [this] { net().Fail(AdFormat::Interstitial); }, nullptr},
      {"video loaded", [this] { net().Fill(AdFormat::Rewarded); }, "HandleRewardedAdLoaded event received"},
      {"video opening", [this] { am().rewardedAd->OnAdOpening.Invoke(); }, "HandleRewardedAdOpening event received"},
      {"video closed", [this] { am().rewardedAd->OnAdClosed.Invoke(); }, "HandleRewardedAdClosed event received"},
      {"banner loaded", [this] { net().Fill(AdFormat::Banner); }, "Banner HandleAdLoaded event received"},
      {"banner opened", [this] { am().bannerView->OnAdOpening.Invoke(); }, "Banner HandleAdOpened event received"},
      {"banner closed", [this] { am().bannerView->OnAdClosed.Invoke(); }, "Banner HandleAdClosed event received"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh capture for each case keeps the lines of earlier ones out of the count.
    LogCapture log;
    c.act();
    Run(kFrame);
    if (c.line) {
      EXPECT_TRUE(log.Contains(c.line, LogSeverity::Info));
      EXPECT_EQ(log.CountContaining(c.line), 1u);
    } else {
      // The message is built only when the check fails, so front() is not called on an empty list.
      EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    }
  }
}

TEST_F(AdmobManagerTest, AFailedBannerIsNotAskedForAgainAndDestroyBannerActsOnce) {
  StartGame();
  LogCapture log;
  ASSERT_TRUE(net().Fail(AdFormat::Banner));
  // A minute is well beyond the 10-second interstitial retry and the 15-second video retry, so a
  // similar timer for the banner would have fired.
  Run(60);
  EXPECT_EQ(Loads(AdFormat::Banner), 1);
  EXPECT_EQ(log.CountContaining("Banner"), 0u);
  am().DestroyBanner();
  am().DestroyBanner();
  EXPECT_FALSE(AdmobManger::isBannerShow);
  EXPECT_EQ(net().Count(Call::Destroy, AdFormat::Banner), 1);
}

// The background music, as the sound manager's mixer plays it.
class AdsMusicTest : public AdsFixture {
 protected:
  // The music flag is static and outlives a test's world, so it is reset here to keep one test
  // from affecting the next.
  void SetUp() override {
    AdsFixture::SetUp();
    AudioManager::IsMusicPlay = true;
  }
  // Asks the audio source itself, not the flag, so the tests can tell permission to play from
  // actual playing. A sound without a source counts as silent.
  bool MusicPlaying() {
    for (const SounsManager& s : AudioManager::Inst->sounsManagers)
      if (s.name == AudioManager::kBackgroundMusic && s.AudioSource && s.AudioSource->isPlaying()) return true;
    return false;
  }
};

TEST_F(AdsMusicTest, TheMusicStopsForTheVideoAndResumesWhenItEndsHoweverItEnds) {
  enum class End { Watched, ClosedEarly, FailedToShow };
  for (End end : {End::Watched, End::ClosedEarly, End::FailedToShow}) {
    SCOPED_TRACE(static_cast<int>(end));
    StartGame();
    ASSERT_NE(AudioManager::Inst, nullptr);
    Run(kFrame);
    ASSERT_TRUE(MusicPlaying());
    LoadVideo();
    ui().ShowRewardedVideo(AdmobManger::kBoostTime);
    // No frame has run since the request, so the music must stop within the call itself, before
    // the network reports that the video opened.
    EXPECT_FALSE(AudioManager::IsMusicPlay);
    EXPECT_FALSE(MusicPlaying());
    if (end == End::FailedToShow) {
      net().FailShow();
    } else {
      net().Open();
      if (end == End::Watched) net().EarnReward();
      net().Close();
    }
    Run(kFrame);
    EXPECT_TRUE(AudioManager::IsMusicPlay);
    EXPECT_TRUE(MusicPlaying());
    // Ends this game completely so that the next way of ending starts from a new world, with its
    // own ads and music.
    world->Quit();
    world.reset();
  }
}

// Two settings are involved: MusicOn() is the player's choice, and IsMusicPlay is the gate closed
// during a video. The gate opens again afterwards, but that must not override the player's choice.
TEST_F(AdsMusicTest, WithMusicSwitchedOffItStaysOffAfterTheVideo) {
  AudioManager::MusicOn() = false;
  StartGame();
  LoadVideo();
  ui().ShowRewardedVideo(AdmobManger::kBoostTime);
  net().Open();
  net().Close();
  Run(kFrame);
  EXPECT_TRUE(AudioManager::IsMusicPlay);
  EXPECT_FALSE(MusicPlaying());
}

}  // namespace
}  // namespace paddock::test
