// The game's costs other than the frame: how fast the economy simulator runs, saving and
// restoring the snapshot of 1,000 horses, start-up to the first frame, and memory. Each
// prints a ratio against something measured beside it in the same run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "app/lib/Sim.h"
#include "bench/GameStable.h"
#include "tracks/SaveDataOnPause.h"

namespace paddock::bench {
namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// --- the simulator -----------------------------------------------------------------------

// Simulated seconds per wall second, greedy from a new game: the first twenty minutes (a few
// horses) and then the eighth hour's pace is in the README, from `paddock sim` itself.
void BM_SimSpeed(benchmark::State& state) {
  Debug::Quiet(true);
  app::SimConfig c;
  c.hours = static_cast<double>(state.range(0)) / 60;
  c.contentDir = kContentDir;
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    app::SimResult r = app::RunSimulation(c);
    wall += Seconds(t0, Clock::now());
    simulated += r.simulatedSeconds;
  }
  state.counters["sim_s/wall_s"] = simulated / wall;
}
BENCHMARK(BM_SimSpeed)->ArgName("minutes")->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the snapshot --------------------------------------------------------------------------

// The limit for the snapshot: the same five entries per horse, formatted with the same
// number form, into a plain map; and read back with from_chars.
struct BareSnapshot {
  std::unordered_map<std::string, std::string> map;
  static void Put(std::string& out, Vector3 v) {
    char buf[96];
    char* at = buf;
    *at++ = '(';
    for (float f : {v.x, v.y, v.z}) {
      if (at != buf + 1) {
        *at++ = ',';
        *at++ = ' ';
      }
      at = std::to_chars(at, buf + sizeof buf, static_cast<double>(f), std::chars_format::fixed, 2).ptr;
    }
    *at++ = ')';
    out.assign(buf, at);
  }
  void Save(const std::vector<HoresController*>& horses, const std::string& name) {
    int k = 0;
    for (HoresController* h : horses) {
      std::string p = name + "Horse_" + std::to_string(k++);
      Put(map[p + "position"], h->transform().position());
      Put(map[p + "Rotation"], h->transform().eulerAngles());
      Put(map[p + "TargetPosition"], h->Currat_target_pos());
      map[p + "TargetIndex"] = std::to_string(h->poscounter());
      map[p + "Tag"] = h->gameObject()->tag;
    }
  }
  static Vector3 Get(const std::string& s) {
    float xyz[3] = {};
    const char* at = s.data() + 1;
    const char* end = s.data() + s.size();
    for (float& f : xyz) {
      while (at < end && (*at == ' ' || *at == ',')) ++at;
      at = std::from_chars(at, end, f).ptr;
    }
    return {xyz[0], xyz[1], xyz[2]};
  }
  size_t Load(int n, const std::string& name) {
    size_t sum = 0;
    for (int k = 0; k < n; ++k) {
      std::string p = name + "Horse_" + std::to_string(k);
      Vector3 a = Get(map[p + "position"]), b = Get(map[p + "Rotation"]), c = Get(map[p + "TargetPosition"]);
      int index = std::stoi(map[p + "TargetIndex"]);
      sum += static_cast<size_t>(a.x + b.y + c.z) + static_cast<size_t>(index) + map[p + "Tag"].size();
    }
    return sum;
  }
};

void BM_Snapshot(benchmark::State& state) {
  const int horses = static_cast<int>(state.range(0));
  GameStable game(horses, /*oneTrack=*/true);
  MapManagment* track = GameManager::inst->AllMapList[0];
  const auto& list = track->mapData.AllHoresList;
  const std::string& name = track->mapData.MapName;
  BareSnapshot bare;
  double save = 0, restore = 0, bareSave = 0, bareRestore = 0;
  size_t sink = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SaveDataOnPause::SaveHoresList(list, name);
    auto t1 = Clock::now();
    sink += SaveDataOnPause::GetHoresList(static_cast<int32_t>(list.size()), name).size();
    auto t2 = Clock::now();
    bare.Save(list, name);
    auto t3 = Clock::now();
    sink += bare.Load(static_cast<int>(list.size()), name);
    auto t4 = Clock::now();
    save += Seconds(t0, t1);
    restore += Seconds(t1, t2);
    bareSave += Seconds(t2, t3);
    bareRestore += Seconds(t3, t4);
  }
  benchmark::DoNotOptimize(sink);
  const double n = static_cast<double>(state.iterations());
  state.counters["horses"] = static_cast<double>(list.size());
  state.counters["save_ms"] = save / n * 1e3;
  state.counters["restore_ms"] = restore / n * 1e3;
  state.counters["ratio"] = (save + restore) / (bareSave + bareRestore);
}
BENCHMARK(BM_Snapshot)->ArgName("horses")->Arg(1000)->Unit(benchmark::kMillisecond);

// --- start-up --------------------------------------------------------------------------------

// From nothing to the end of the first frame of the game scene: reading the content, opening
// the save, building the scene, and the first frame in which every track starts (and, with a
// saved stable, rebuilds its horses from the snapshot). Side by side: reading the content
// alone, the part no start-up can skip. A full stable is 20 horses a track: the first, one
// per target level and the mega horses; the game refuses a save that claims more.
void BM_StartUp(benchmark::State& state) {
  Debug::Quiet(true);
  const int horses = static_cast<int>(state.range(0));
  MemoryPrefStore saved;
  if (horses > 0) {
    GameStable stable(horses, false, &saved);
    stable.session->Quit();
  }
  double startUp = 0, contentOnly = 0;
  for (auto _ : state) {
    MemoryPrefStore store;
    saved.ForEach([&](const std::string& k, const PrefValue& v) { store.Set(k, v); });
    auto t0 = Clock::now();
    auto content = scenes::LoadGameContent(kContentDir);
    auto settings = scenes::LoadSettings(kContentDir);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(content.tracks.data());
    benchmark::DoNotOptimize(settings);
    app::SessionConfig c;
    c.contentDir = kContentDir;
    c.sharedPrefs = &store;
    c.startAtGame = true;
    c.start = BenchDay();
    auto t2 = Clock::now();
    {
      app::Session session(c);
      session.Step(kFrame);
      auto t3 = Clock::now();
      startUp += Seconds(t2, t3);
      state.SetIterationTime(Seconds(t2, t3));
    }
    contentOnly += Seconds(t0, t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = startUp / n * 1e3;
  state.counters["content_ms"] = contentOnly / n * 1e3;
  state.counters["ratio"] = startUp / contentOnly;
}
BENCHMARK(BM_StartUp)->ArgName("saved_horses")->Arg(0)->Arg(120)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- memory ------------------------------------------------------------------------------------

// A line of /proc/self/status in KiB: VmHWM, the peak resident size; VmRSS, the resident size now.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::char_traits<char>::length(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  return 0;
}

// Measured in a fresh process (this program again, running only the probe below), so that
// the peak is this stable's and no earlier benchmark's: the peak resident size after a second
// of play, the resident size then with the memory the allocator holds free given back (the
// horses' first finish, whose floating labels are gone by then, sets the peak), and the heap bytes each horse adds (the
// stable with N horses against the same game with one horse per track), against the bytes per horse of the bare loop's
// arrays.
struct MemoryFigures {
  double peakKiB = 0;
  double steadyKiB = 0;
  double bytesPerHorse = 0;
  int horses = 0;
};

constexpr const char* kProbeVariable = "PADDOCK_MEMORY_PROBE";

void BM_MemoryProbe(benchmark::State& state) {
  const int horses = static_cast<int>(state.range(0));
  MemoryFigures m;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    size_t withFew = 0;
    {
      GameStable few(0);
      withFew = mallinfo2().uordblks - before;
    }
    GameStable all(horses);
    const size_t withAll = mallinfo2().uordblks - before;
    all.session->RunFor(1, kFrame);
    m.horses = all.Count();
    const int extra = m.horses - 6;
    m.bytesPerHorse = extra > 0 ? (static_cast<double>(withAll) - static_cast<double>(withFew)) / extra : 0;
    m.peakKiB = static_cast<double>(StatusKiB("VmHWM"));
    // What the live stable holds: the allocator keeps what the labels gave back unless asked.
    malloc_trim(0);
    m.steadyKiB = static_cast<double>(StatusKiB("VmRSS"));
  }
  std::ofstream(std::getenv(kProbeVariable))
      << m.peakKiB << ' ' << m.steadyKiB << ' ' << m.bytesPerHorse << ' ' << m.horses << '\n';
}
// Registered only inside the probe's own process; 0 is the game with one horse per track.
[[maybe_unused]] const bool kProbeRegistered = [] {
  if (std::getenv(kProbeVariable))
    benchmark::RegisterBenchmark("BM_MemoryProbe", BM_MemoryProbe)->Arg(0)->Arg(1000)->Arg(10000)->Iterations(1);
  return true;
}();

MemoryFigures MeasureInFreshProcess(int horses) {
  char file[] = "/tmp/paddock-memory-XXXXXX";
  int fd = mkstemp(file);
  if (fd < 0) return {};
  close(fd);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string run = std::string(kProbeVariable) + "=" + file + " '" + self +
                          "' --benchmark_filter='^BM_MemoryProbe/" + std::to_string(horses) + "/' > /dev/null 2>&1";
  MemoryFigures m;
  if (std::system(run.c_str()) == 0) std::ifstream(file) >> m.peakKiB >> m.steadyKiB >> m.bytesPerHorse >> m.horses;
  std::remove(file);
  return m;
}

// The resident KiB each horse adds, peak and after the first finish, against the game with one
// horse per track, measured in a process of its own just before.
void BM_Memory(benchmark::State& state) {
  const int horses = static_cast<int>(state.range(0));
  MemoryFigures m, few;
  for (auto _ : state) {
    few = MeasureInFreshProcess(0);
    m = MeasureInFreshProcess(horses);
  }
  const double extra = m.horses - few.horses;
  state.counters["peak_MiB"] = m.peakKiB / 1024;
  state.counters["steady_MiB"] = m.steadyKiB / 1024;
  state.counters["peak_KiB/horse"] = extra > 0 ? (m.peakKiB - few.peakKiB) / extra : 0;
  state.counters["steady_KiB/horse"] = extra > 0 ? (m.steadyKiB - few.steadyKiB) / extra : 0;
  state.counters["bytes/horse"] = m.bytesPerHorse;
  state.counters["bare_bytes/horse"] = static_cast<double>(BareStable::kBytesPerHorse);
  state.counters["ratio"] = m.bytesPerHorse / static_cast<double>(BareStable::kBytesPerHorse);
}
BENCHMARK(BM_Memory)->ArgName("horses")->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paddock::bench
