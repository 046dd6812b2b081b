// A preference store that lives in memory only: tests, and runs that must not touch a save.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Prefs.h"

namespace platform {

// Lets a map keyed by std::string be searched with a string_view: handles build their key
// afresh each time, and a read must not copy it again.
struct PrefKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class V>
using PrefMap = std::unordered_map<std::string, V, PrefKeyHash, std::equal_to<>>;

class MemoryPrefStore final : public PrefStore {
 public:
  MemoryPrefStore() { KeysChanged(); }
  // A copy is another store: its entries are new, so it takes versions of its own.
  MemoryPrefStore(const MemoryPrefStore& other) : PrefStore(other), values_(other.values_) { KeysChanged(); }
  MemoryPrefStore& operator=(const MemoryPrefStore& other) {
    values_ = other.values_;
    KeysChanged();
    return *this;
  }
  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
  const PrefValue* Find(std::string_view key) const override {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  void Set(std::string_view key, PrefValue value) override {
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), std::move(value));
      KeysChanged();
    } else {
      it->second = std::move(value);
      ValuesChanged();
    }
  }
  void DeleteKey(std::string_view key) override {
    auto it = values_.find(key);
    if (it != values_.end()) {
      values_.erase(it);
      KeysChanged();
    }
  }
  void DeleteAll() override {
    values_.clear();
    KeysChanged();
  }
  void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const override {
    std::vector<const std::pair<const std::string, PrefValue>*> sorted;
    sorted.reserve(values_.size());
    for (auto& entry : values_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (auto* entry : sorted) fn(entry->first, entry->second);
  }
  size_t size() const { return values_.size(); }

 private:
  PrefMap<PrefValue> values_;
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
