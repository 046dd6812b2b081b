// The preference store against its limit and against a naive store, side by side:
//   a read:              std::unordered_map | our store | a typed handle by text | a typed handle
//                        on an interned key | one SELECT per read
//   a frame of 50 writes: std::unordered_map | our store (one transaction) |
//                         one autocommit statement per write (default journal, and WAL)
// then the frame commit's p50, p99 and maximum over many frames, and the ratios (PrefsSummary).
// Run: build/bench/paddock_bench --benchmark_filter=Prefs
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/MemoryPrefStore.h"
#include "platform/StoredValue.h"
#include "platform/sqlite/SqlitePrefStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::PrefValue;
using platform::SqlitePrefStore;

constexpr int kWritesPerFrame = 50;
constexpr int kStoredKeys = 500;  // about what six tracks with their horses hold

struct Measured {
  double readMap = 0, readStore = 0, readHandle = 0, readInterned = 0, readNaive = 0;
  double frameMap = 0, frameStore = 0, frameNaive = 0, frameNaiveWal = 0;
  double commitP50 = 0, commitP99 = 0, commitMax = 0, commitMaxUndisturbed = 0;
  int64_t preempted = 0;
} gMeasured;

// Keys shaped like the game's: a track name and a suffix, longer than the short-string buffer.
std::vector<std::string> Keys(int n) {
  static const char* kSuffixes[] = {"CurrantLevel", "TotalHores", "HoresEarnCoin", "LevelUpdateValue", "MapRate"};
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("Track" + std::to_string(i / 5) + kSuffixes[i % 5]);
  return keys;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "paddock-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

double NanosPerIteration(Clock::time_point start, const benchmark::State& state) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// What a naive store does: every operation is its own statement, every write its own commit.
class NaiveStore {
 public:
  NaiveStore(const std::string& file, bool wal) {
    sqlite3_open(file.c_str(), &db_);
    if (wal) sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value)", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &write_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &read_, nullptr);
  }
  ~NaiveStore() {
    sqlite3_finalize(write_);
    sqlite3_finalize(read_);
    sqlite3_close(db_);
  }
  void Write(const std::string& key, int value) {
    sqlite3_bind_text(write_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(write_, 2, value);
    sqlite3_step(write_);
    sqlite3_reset(write_);
  }
  int Read(const std::string& key) {
    sqlite3_bind_text(read_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int value = sqlite3_step(read_) == SQLITE_ROW ? sqlite3_column_int(read_, 0) : 0;
    sqlite3_reset(read_);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* write_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
};

void PrefsRead_UnorderedMap(benchmark::State& state) {
  const auto keys = Keys(kStoredKeys);
  std::unordered_map<std::string, PrefValue> map;
  for (int i = 0; i < kStoredKeys; ++i) map[keys[i]] = int32_t{i};
  size_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    auto it = map.find(keys[i++ % kStoredKeys]);
    benchmark::DoNotOptimize(std::get<int32_t>(it->second));
  }
  gMeasured.readMap = NanosPerIteration(start, state);
}

// The store the read benchmarks read: kStoredKeys integers, committed.
struct FilledStore {
  TempFolder folder;
  const std::vector<std::string> keys = Keys(kStoredKeys);
  SqlitePrefStore store{folder.File("prefs.db")};
  FilledStore() {
    for (int i = 0; i < kStoredKeys; ++i) store.SetInt(keys[i], i);
    store.EndFrame();
  }
};

void PrefsRead_Store(benchmark::State& state) {
  FilledStore f;
  size_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(f.store.GetInt(f.keys[i++ % kStoredKeys]));
  gMeasured.readStore = NanosPerIteration(start, state);
}

// What game code pays: the handle is made with a fresh copy of its key on every use.
void PrefsRead_Handle(benchmark::State& state) {
  FilledStore f;
  platform::ScopedPrefs scoped(f.store);
  size_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(platform::IntPref(f.keys[i++ % kStoredKeys], 1).get());
  gMeasured.readHandle = NanosPerIteration(start, state);
}

// What the game's own keys cost now: the handle is made on every use, from a key interned once
// (its entry remembered while the store's set of keys stays the same).
void PrefsRead_InternedHandle(benchmark::State& state) {
  FilledStore f;
  platform::ScopedPrefs scoped(f.store);
  std::vector<const platform::PrefKey*> interned;
  for (const std::string& key : f.keys) interned.push_back(&platform::InternedKey(key));
  size_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(platform::IntPref(*interned[i++ % kStoredKeys], 1).get());
  gMeasured.readInterned = NanosPerIteration(start, state);
}

void PrefsRead_NaiveSelect(benchmark::State& state) {
  TempFolder folder;
  const auto keys = Keys(kStoredKeys);
  NaiveStore naive(folder.File("naive.db"), true);
  for (int i = 0; i < kStoredKeys; ++i) naive.Write(keys[i], i);
  size_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(naive.Read(keys[i++ % kStoredKeys]));
  gMeasured.readNaive = NanosPerIteration(start, state);
}

void PrefsFrame50_UnorderedMap(benchmark::State& state) {
  const auto keys = Keys(kStoredKeys);
  std::unordered_map<std::string, PrefValue> map;
  int32_t frame = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    ++frame;
    for (int k = 0; k < kWritesPerFrame; ++k) map[keys[k]] = frame;
    benchmark::ClobberMemory();
  }
  gMeasured.frameMap = NanosPerIteration(start, state);
}

void PrefsFrame50_Store(benchmark::State& state) {
  TempFolder folder;
  const auto keys = Keys(kStoredKeys);
  SqlitePrefStore store(folder.File("prefs.db"));
  for (int i = 0; i < kStoredKeys; ++i) store.SetInt(keys[i], 0);
  store.EndFrame();
  int32_t frame = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    ++frame;
    for (int k = 0; k < kWritesPerFrame; ++k) store.SetInt(keys[k], frame);
    store.EndFrame();
  }
  gMeasured.frameStore = NanosPerIteration(start, state);
}

void NaiveFrame(benchmark::State& state, bool wal, double& out) {
  TempFolder folder;
  const auto keys = Keys(kStoredKeys);
  NaiveStore naive(folder.File("naive.db"), wal);
  for (int i = 0; i < kStoredKeys; ++i) naive.Write(keys[i], 0);
  int frame = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    ++frame;
    for (int k = 0; k < kWritesPerFrame; ++k) naive.Write(keys[k], frame);
  }
  out = NanosPerIteration(start, state);
}

void PrefsFrame50_NaiveAutocommit(benchmark::State& state) { NaiveFrame(state, false, gMeasured.frameNaive); }
void PrefsFrame50_NaiveAutocommitWal(benchmark::State& state) { NaiveFrame(state, true, gMeasured.frameNaiveWal); }

// Each frame writes 50 keys, then the commit is timed alone, as the world's Tick runs it.
// Frames come every 2 ms, so the keeper works beside the game as it does at 60 fps (a tight
// loop would only measure how the two threads share the queue). A frame during which the
// scheduler took the thread away (an involuntary context switch: the machine is shared) is
// counted, and the maximum is given with and without those frames.
void PrefsFrameCommitLatency(benchmark::State& state) {
  TempFolder folder;
  const auto keys = Keys(kStoredKeys);
  std::vector<double> micros, undisturbed;
  int64_t preempted = 0;
  for (auto _ : state) {
    SqlitePrefStore store(folder.File("prefs.db"));
    for (int i = 0; i < kStoredKeys; ++i) store.SetInt(keys[i], 0);
    store.Commit(true);
    const int frames = static_cast<int>(state.range(0));
    micros.clear();
    undisturbed.clear();
    micros.reserve(static_cast<size_t>(frames));
    auto next = Clock::now();
    for (int32_t frame = 1; frame <= frames; ++frame) {
      for (int k = 0; k < kWritesPerFrame; ++k) store.SetInt(keys[(frame * 7 + k) % kStoredKeys], frame);
      rusage before{}, after{};
      getrusage(RUSAGE_THREAD, &before);
      const auto t0 = Clock::now();
      store.EndFrame();
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      getrusage(RUSAGE_THREAD, &after);
      micros.push_back(us);
      if (after.ru_nivcsw == before.ru_nivcsw)
        undisturbed.push_back(us);
      else
        ++preempted;
      next += std::chrono::milliseconds(2);
      std::this_thread::sleep_until(next);
    }
    state.counters["unlogged"] = static_cast<double>(store.stats().unloggedCommits);
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))]; };
  gMeasured.commitP50 = at(0.5);
  gMeasured.commitP99 = at(0.99);
  gMeasured.commitMax = micros.back();
  gMeasured.commitMaxUndisturbed = undisturbed.empty() ? 0 : *std::max_element(undisturbed.begin(), undisturbed.end());
  gMeasured.preempted = preempted;
  state.counters["p50_us"] = gMeasured.commitP50;
  state.counters["p99_us"] = gMeasured.commitP99;
  state.counters["max_us"] = gMeasured.commitMax;
  state.counters["max_undisturbed_us"] = gMeasured.commitMaxUndisturbed;
  state.counters["preempted"] = static_cast<double>(preempted);
}

void PrefsSummary(benchmark::State& state) {
  for (auto _ : state) {
  }
  const Measured& m = gMeasured;
  if (m.readMap == 0 || m.readStore == 0 || m.frameMap == 0 || m.frameStore == 0) {
    state.SkipWithError("run the whole prefs set (no filter) to get the ratios");
    return;
  }
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  state.counters["read_store_vs_map"] = ratio(m.readStore, m.readMap);
  state.counters["read_handle_vs_map"] = ratio(m.readHandle, m.readMap);
  state.counters["read_interned_vs_store"] = ratio(m.readInterned, m.readStore);
  state.counters["read_naive_vs_store"] = ratio(m.readNaive, m.readStore);
  state.counters["frame_store_vs_map"] = ratio(m.frameStore, m.frameMap);
  state.counters["frame_naive_vs_store"] = ratio(m.frameNaive, m.frameStore);
  state.counters["frame_naiveWal_vs_store"] = ratio(m.frameNaiveWal, m.frameStore);
  std::printf(
      "\nprefs: read %.1f ns (map %.1f ns: %.2fx; handle by text %.1f ns; handle on an interned key %.1f ns; naive "
      "SELECT %.0f ns: %.0fx slower than the store)\n"
      "prefs: frame of %d writes %.1f us (map %.2f us: %.0fx; naive autocommit %.0f us: %.0fx slower; "
      "naive autocommit on WAL %.0f us: %.1fx slower)\n"
      "prefs: frame commit p50 %.1f us, p99 %.1f us, max %.1f us; max %.1f us over the frames the scheduler left "
      "alone (%lld preempted) (goal: p99 <= 100 us, max < 1000 us)\n\n",
      m.readStore, m.readMap, ratio(m.readStore, m.readMap), m.readHandle, m.readInterned, m.readNaive,
      ratio(m.readNaive, m.readStore), kWritesPerFrame, m.frameStore / 1000, m.frameMap / 1000,
      ratio(m.frameStore, m.frameMap), m.frameNaive / 1000, ratio(m.frameNaive, m.frameStore), m.frameNaiveWal / 1000,
      ratio(m.frameNaiveWal, m.frameStore), m.commitP50, m.commitP99, m.commitMax, m.commitMaxUndisturbed,
      static_cast<long long>(m.preempted));
}

BENCHMARK(PrefsRead_UnorderedMap);
BENCHMARK(PrefsRead_Store);
BENCHMARK(PrefsRead_Handle);
BENCHMARK(PrefsRead_InternedHandle);
BENCHMARK(PrefsRead_NaiveSelect);
BENCHMARK(PrefsFrame50_UnorderedMap);
BENCHMARK(PrefsFrame50_Store)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrefsFrame50_NaiveAutocommit)->Unit(benchmark::kMicrosecond)->Iterations(20)->UseRealTime();
BENCHMARK(PrefsFrame50_NaiveAutocommitWal)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PrefsFrameCommitLatency)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PrefsSummary)->Iterations(1);

}  // namespace
