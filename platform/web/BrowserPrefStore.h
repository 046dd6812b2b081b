// The durable preference store of the browser build: every key is an item of the page's
// local storage ("paddock/<key>"), which the browser keeps on disk for the page's origin.
//
// As the desktop store does: everything is read at open and served from memory, writes mark
// their key, and the end of each frame hands the frame's marked keys to the storage in one
// call. Local storage is written synchronously and kept by the browser itself, not by the
// page, so a frame that has ended survives a reload, a closed tab and a killed tab alike; a
// killed tab loses at most the frame in progress. An item of an unknown form (edited by
// hand, or damaged) is ignored with a log line, as the desktop store ignores such a row;
// whatever the values mean is checked by the game at the start of its scene, on both.
//
// Item values: "i" and a decimal 32-bit integer, "f" and the eight hex digits of a float's
// bits (exact), "s" and the text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/MemoryPrefStore.h"
#include "platform/Prefs.h"

namespace platform::web {

class BrowserPrefStore final : public PrefStore {
 public:
  static constexpr const char* kPrefix = "paddock/";

  // Reads every item.
  BrowserPrefStore();

  bool HasKey(std::string_view key) const override { return values_.HasKey(key); }
  const PrefValue* Find(std::string_view key) const override { return values_.Find(key); }
  void Set(std::string_view key, PrefValue value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const override {
    values_.ForEach(fn);
  }
  void EndFrame() override;
  void Sync() override { EndFrame(); }

  // How an item is written and read back; nothing for an item of an unknown form.
  static std::string Encode(const PrefValue& value);
  static std::optional<PrefValue> Decode(std::string_view item);

  size_t skipped() const { return skipped_; }
  uint64_t commits() const { return commits_; }

 private:
  MemoryPrefStore values_;
  PrefMap<bool> dirty_;  // keys written since the last commit
  bool clearAll_ = false;
  size_t skipped_ = 0;
  uint64_t commits_ = 0;
};

}  // namespace platform::web
