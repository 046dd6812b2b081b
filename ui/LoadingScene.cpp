#include "ui/LoadingScene.h"

#include "platform/Device.h"
#include "platform/UI.h"
#include "ui/GetDataFromeJson.h"

namespace paddock {

namespace {
const CallName kLoadFakeLoading("Load_Fake_Loading");
}

LoadingScene::LoadingScene() { BindCall("Load_Fake_Loading", &LoadingScene::Load_Fake_Loading); }

void LoadingScene::Start() {
  if (ProgressBar) ProgressBar->SetValue(0);
  // Scheduled rather than called, so the first tick comes after every start of this scene
  // and finds the ad manager started, whichever of the two started first.
  Invoke(kLoadFakeLoading, 0);
  world().application().keepAwake = true;
  if (Ver_txt) Ver_txt->text = "Ver. " + world().application().version;
}

void LoadingScene::Load_Fake_Loading() {
  if (ProgressBar) ProgressBar->SetValue(ProgressBar->value() + static_cast<float>(world().random().Range(10, 20)));
  if (GetDataFromeJson::DataAlredyGet) world().LoadScene(kGameSceneIndex);
  // When the scene goes, this call goes with it.
  Invoke(kLoadFakeLoading, static_cast<float>(world().random().Range(1, 3)));
}

}  // namespace paddock
