#include "ui/GetDataFromeJson.h"

#include "core/PrefKeys.h"
#include "platform/Prefs.h"

namespace paddock {

void GetDataFromeJson::Start() {
  Debug::Log(std::string("DataAlredyGet = ") + (DataAlredyGet ? "True" : "False"));
  if (DataAlredyGet) return;
  // The links come with the game rather than from a server; the configuration answer they
  // would have come in is kept for the day one exists.
  if (!Android_UpdateLink.empty()) SetDataWithoutKey(keys::kAndroid_UpdateLink, Android_UpdateLink);
  if (!Ios_UpdateLink.empty()) SetDataWithoutKey(keys::kIos_UpdateLink, Ios_UpdateLink);
  if (Adsmanager) Adsmanager->SetActive(true);
  DataAlredyGet = true;
}

void GetDataFromeJson::SetDataWithoutKey(std::string_view key, std::string_view value) {
  PrefStore& prefs = Prefs();
  prefs.SetString(key, value);
  prefs.Sync();
}

}  // namespace paddock
