// A batch: the writes of one or more frames in a compact binary form, as the redo log keeps
// them and as the keeper thread applies them to the key table.
//
// A sequence of records, each an op byte, the key (varint length, bytes) and, for a set, the
// value (int32 or float: 4 bytes little-endian; text: varint length, bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Prefs.h"

struct sqlite3;

namespace platform {

class PrefBatch {
 public:
  // Keys are always bound as parameters.
  static constexpr const char* kSchema =
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL) "
      "WITHOUT ROWID;"
      // The last frame applied to the table: the redo log's frames after it are replayed at open.
      "CREATE TABLE IF NOT EXISTS applied (id INTEGER PRIMARY KEY CHECK (id = 0), seq INTEGER NOT NULL);"
      "INSERT OR IGNORE INTO applied (id, seq) VALUES (0, 0)";

  enum class Op : uint8_t { SetInt = 0, SetFloat = 1, SetString = 2, Delete = 3, Clear = 4 };

  struct Record {
    Op op;
    std::string_view key;
    const PrefValue* value;  // for the sets; valid during the callback only
  };

  static void AppendSet(std::string& batch, std::string_view key, const PrefValue& value);
  static void AppendDelete(std::string& batch, std::string_view key);
  static void AppendClear(std::string& batch);
  // Calls `fn` for every record; false, before any call, when the batch is malformed.
  static bool ForEach(std::string_view batch, const std::function<void(const Record&)>& fn);

  // Applies batches to the key table and, unless it is 0, records `lastSeq` as applied, in
  // one transaction. Returns SQLite's result code; on failure nothing has changed.
  static int Apply(sqlite3* db, const std::vector<std::string_view>& batches, uint64_t lastSeq, std::string& problem);
  static uint64_t AppliedSeq(sqlite3* db);
};

}  // namespace platform
