#include "platform/Prefs.h"

#include <cassert>

namespace platform {

namespace {
PrefStore* gStore = nullptr;
}

PrefStore* CurrentPrefs() { return gStore; }
void SetCurrentPrefs(PrefStore* store) { gStore = store; }
PrefStore& Prefs() {
  assert(gStore && "no preference store installed: call SetCurrentPrefs first (tests: use a MemoryPrefStore)");
  return *gStore;
}

uint64_t PrefStore::NextKeysVersion() {
  static uint64_t last = 0;
  return ++last;
}

int32_t PrefStore::GetInt(std::string_view key, int32_t defaultValue) const {
  const PrefValue* v = Find(key);
  if (auto* i = v ? std::get_if<int32_t>(v) : nullptr) return *i;
  return defaultValue;
}

float PrefStore::GetFloat(std::string_view key, float defaultValue) const {
  const PrefValue* v = Find(key);
  if (auto* f = v ? std::get_if<float>(v) : nullptr) return *f;
  return defaultValue;
}

std::string PrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const PrefValue* v = Find(key);
  if (auto* s = v ? std::get_if<std::string>(v) : nullptr) return *s;
  return std::string(defaultValue);
}

}  // namespace platform
