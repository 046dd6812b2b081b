// A preference store that lives in memory only: tests, and runs that must not touch a save.
#pragma once

#include <map>

#include "platform/Prefs.h"

namespace platform {

class MemoryPrefStore final : public PrefStore {
 public:
  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
  const PrefValue* Find(std::string_view key) const override {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  void Set(std::string_view key, PrefValue value) override {
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
  }
  void DeleteKey(std::string_view key) override {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
  }
  void DeleteAll() override { values_.clear(); }
  void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const override {
    for (auto& [k, v] : values_) fn(k, v);
  }
  size_t size() const { return values_.size(); }

 private:
  std::map<std::string, PrefValue, std::less<>> values_;
};

// Installs a store as the current one for as long as it lives (tests).
class ScopedPrefs {
 public:
  explicit ScopedPrefs(PrefStore& store) : previous_(CurrentPrefs()) { SetCurrentPrefs(&store); }
  ~ScopedPrefs() { SetCurrentPrefs(previous_); }
  ScopedPrefs(const ScopedPrefs&) = delete;
  ScopedPrefs& operator=(const ScopedPrefs&) = delete;

 private:
  PrefStore* previous_;
};

}  // namespace platform
