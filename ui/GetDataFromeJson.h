// Starts the ad manager once per run, from the loading scene, and hands the update links of
// the settings to the preference store, where the update button reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Engine.h"

namespace paddock {

// The answer of a remote configuration service, as it would arrive.
struct KeyValueDisc {
  std::string KEYWORD;
  std::string VALUE;
};
struct RootObjectAPIJsonResponse {
  bool status = false;
  std::string message;
  std::vector<KeyValueDisc> data;
};

class GetDataFromeJson : public Component {
 public:
  // Whether the ad manager has been started in this run; the loading scene waits for it.
  static inline bool DataAlredyGet = false;

  GameObject* Adsmanager = nullptr;  // hidden in the scene; showing it creates the ad manager

  // Update links to store, from the settings; empty ones are left alone.
  std::string Android_UpdateLink;
  std::string Ios_UpdateLink;

  void Start() override;

  // Stores one text preference and makes it durable at once.
  static void SetDataWithoutKey(std::string_view key, std::string_view value);
};

}  // namespace paddock
