/*
 * Typed reads on top of a store's Find, where the default covers both a missing key and one of
 * another kind, plus the current store's pointer and the counter behind the versions.
 */
#include "platform/Prefs.h"

namespace platform {

namespace detail {
PrefStore* gCurrentPrefs = nullptr;
}

void SetCurrentPrefs(PrefStore* store) { detail::gCurrentPrefs = store; }

uint64_t PrefStore::NextKeysVersion() {
  static uint64_t last = 0;
  // The first value is 1, which leaves 0 for stores that keep no versions.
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
