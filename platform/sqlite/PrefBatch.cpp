/*
 * Packs preference changes into a compact byte string and writes such strings to an SQLite table.
 * The Append methods add one record each to the end of a batch; Parse reads them back in the same
 * order through Reader, for both ForEach and Apply. Apply folds several batches into one final
 * state per key and writes that, with the sequence number AppliedSeq reads, in a single
 * transaction. Parsed keys are views into the batch, so its bytes must outlive the records.
 */
#include "platform/sqlite/PrefBatch.h"

#include <sqlite3.h>

#include <cstring>

#include "platform/MemoryPrefStore.h"

namespace platform {

namespace {

// Seven bits to a byte, low group first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02. Values under 128 take one byte.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void PutBytes(std::string& out, std::string_view bytes) {
  PutVarint(out, bytes.size());
  out.append(bytes);
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool done() const { return pos_ == data_.size(); }
  bool Byte(uint8_t& out) {
    if (pos_ >= data_.size()) return false;
    out = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }
  bool Varint(uint64_t& out) {
    out = 0;
    // Shifts run from 0 to 63, so a number that has not ended after ten bytes is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b;
      if (!Byte(b)) return false;
      out |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Bytes(std::string_view& out) {
    uint64_t n;
    // The length is compared with what is left instead of being added to pos_, where a huge value
    // could wrap round.
    if (!Varint(n) || n > data_.size() - pos_) return false;
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool U32(uint32_t& out) {
    if (data_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

struct ParsedRecord {
  PrefBatch::Op op;
  std::string_view key;
  PrefValue value;
};

// On false, records read before the bad spot are still in the output, so callers check the result
// before using them. An empty batch is valid and yields none.
bool Parse(std::string_view batch, std::vector<ParsedRecord>& out) {
  Reader in(batch);
  while (!in.done()) {
    uint8_t op = 0;
    in.Byte(op);
    if (op > static_cast<uint8_t>(PrefBatch::Op::Clear)) return false;
    ParsedRecord r{static_cast<PrefBatch::Op>(op), {}, {}};
    if (r.op != PrefBatch::Op::Clear && !in.Bytes(r.key)) return false;
    uint32_t bits;
    std::string_view text;
    switch (r.op) {
      case PrefBatch::Op::SetInt:
        if (!in.U32(bits)) return false;
        r.value = static_cast<int32_t>(bits);
        break;
      case PrefBatch::Op::SetFloat: {
        if (!in.U32(bits)) return false;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        r.value = f;
        break;
      }
      case PrefBatch::Op::SetString:
        if (!in.Bytes(text)) return false;
        r.value = std::string(text);
        break;
      default:
        break;
    }
    out.push_back(std::move(r));
  }
  return true;
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt != nullptr; }
  int Run() {
    // The reset ends the statement's run before any COMMIT or ROLLBACK, and clearing drops
    // pointers bound as SQLITE_STATIC before their text can go away.
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
};

}  // namespace

void PrefBatch::AppendSet(std::string& batch, std::string_view key, const PrefValue& value) {
  if (auto* i = std::get_if<int32_t>(&value)) {
    // Key "a" with value 5 gives the op byte, then 01 61 for the key, then 05 00 00 00.
    batch.push_back(static_cast<char>(Op::SetInt));
    PutBytes(batch, key);
    Put32(batch, static_cast<uint32_t>(*i));
  } else if (auto* f = std::get_if<float>(&value)) {
    batch.push_back(static_cast<char>(Op::SetFloat));
    PutBytes(batch, key);
    uint32_t bits;
    std::memcpy(&bits, f, sizeof bits);
    Put32(batch, bits);
  } else {
    batch.push_back(static_cast<char>(Op::SetString));
    PutBytes(batch, key);
    PutBytes(batch, std::get<std::string>(value));
  }
}

void PrefBatch::AppendDelete(std::string& batch, std::string_view key) {
  batch.push_back(static_cast<char>(Op::Delete));
  PutBytes(batch, key);
}

void PrefBatch::AppendClear(std::string& batch) { batch.push_back(static_cast<char>(Op::Clear)); }

bool PrefBatch::ForEach(std::string_view batch, const std::function<void(const Record&)>& fn) {
  // Everything is parsed first, so a malformed batch does not reach fn even in part. The value
  // pointer given to fn is good only during the call, as the records are local.
  std::vector<ParsedRecord> records;
  if (!Parse(batch, records)) return false;
  for (const auto& r : records) fn(Record{r.op, r.key, &r.value});
  return true;
}

uint64_t PrefBatch::AppliedSeq(sqlite3* db) {
  Statement read(db, "SELECT seq FROM applied WHERE id = 0");
  uint64_t seq = 0;
  if (read.ok() && sqlite3_step(read.stmt) == SQLITE_ROW)
    seq = static_cast<uint64_t>(sqlite3_column_int64(read.stmt, 0));
  return seq;
}

int PrefBatch::Apply(sqlite3* db, const std::vector<std::string_view>& batches, uint64_t lastSeq,
                     std::string& problem) {
  auto fail = [&](int rc) {
    // The message is read first, because ROLLBACK would replace it. Some failures make SQLite roll
    // back by itself; autocommit is then on again and no ROLLBACK is sent.
    problem = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
  };
  // Newest write wins: fold the batches first, so each key is written to the table once.
  struct Folded {
    bool live;
    PrefValue value;
  };
  PrefMap<Folded> folded;
  bool cleared = false;
  std::vector<ParsedRecord> records;
  for (std::string_view batch : batches) {
    records.clear();
    // The store only hands over batches it made itself; a malformed one is a fault upstream.
    if (!Parse(batch, records)) continue;
    for (auto& r : records) {
      if (r.op == Op::Clear) {
        folded.clear();
        cleared = true;
      } else {
        // A deletion stays in the map as an entry that is not live, since the table may already
        // hold the row. Set a, clear, set b to 2, set b to 3, delete c leaves b = 3 and a dead c.
        folded.insert_or_assign(std::string(r.key), Folded{r.op != Op::Delete, std::move(r.value)});
      }
    }
  }

  // Taking the write lock at once makes a busy database fail here, before anything has been
  // changed.
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (cleared && (rc = sqlite3_exec(db, "DELETE FROM prefs", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  Statement upsert(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
  Statement erase(db, "DELETE FROM prefs WHERE key = ?1");
  Statement mark(db, "UPDATE applied SET seq = ?1 WHERE id = 0");
  if (!upsert.ok() || !erase.ok() || !mark.ok()) return fail(sqlite3_errcode(db));
  for (auto& [key, f] : folded) {
    sqlite3_stmt* s = f.live ? upsert.stmt : erase.stmt;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (f.live) {
      if (auto* i = std::get_if<int32_t>(&f.value)) {
        sqlite3_bind_int(s, 2, 0);
        sqlite3_bind_int(s, 3, *i);
      } else if (auto* fl = std::get_if<float>(&f.value)) {
        sqlite3_bind_int(s, 2, 1);
        sqlite3_bind_double(s, 3, *fl);
      } else {
        const std::string& text = std::get<std::string>(f.value);
        sqlite3_bind_int(s, 2, 2);
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      }
    }
    if ((rc = f.live ? upsert.Run() : erase.Run()) != SQLITE_OK) return fail(rc);
  }
  // The number commits in the same transaction as the rows, so neither is kept without the other.
  // Zero leaves the stored number as it is.
  if (lastSeq != 0) {
    sqlite3_bind_int64(mark.stmt, 1, static_cast<sqlite3_int64>(lastSeq));
    if ((rc = mark.Run()) != SQLITE_OK) return fail(rc);
  }
  if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  return SQLITE_OK;
}

}  // namespace platform
