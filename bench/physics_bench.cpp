// Physics and navigation at the scale of a big stable: 10,000 horses with a kinematic body and
// a box or a ball, running round six tracks that carry six static triggers each (a finish line and five
// small zones), and 10,000 navigation agents.
//
// BM_TriggerStep times the physics step alone; BM_TriggerStepCold the same after the caches were
// flushed, the worst case. The machine's load moves the times; the x_positions ratio less so.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/World.h"

using namespace platform;

namespace {

constexpr int kTracks = 6;
constexpr float kTrackSpacing = 60;
constexpr float kRadius = 20;

class Counter : public Component {
 public:
  int* count = nullptr;
  void OnTriggerEnter(Collider&) override { ++*count; }
};

struct Stable {
  std::unique_ptr<World> world = std::make_unique<World>();
  std::vector<GameObject*> horses;
  std::vector<float> phase;
  int entries = 0;
  float time = 0;

  explicit Stable(int horseCount) {
    std::vector<GameObject*> tracks;
    for (int t = 0; t < kTracks; ++t) {
      GameObject* track = world->CreateObject("track");
      track->transform.SetPosition({t * kTrackSpacing, 0, 0});
      tracks.push_back(track);
      for (int z = 0; z < 6; ++z) {
        GameObject* zone = world->CreateObject("zone", track);
        float a = z * 2 * kPi / 6;
        zone->transform.SetLocalPosition({kRadius * std::cos(a), 0, kRadius * std::sin(a)});
        zone->transform.SetLocalEulerAngles({0, -a * kRad2Deg, 0});
        auto* box = zone->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = z == 0 ? Vector3{8, 2, 0.5f} : Vector3{2, 2, 2};
        zone->AddComponent<Counter>()->count = &entries;
      }
    }
    for (int i = 0; i < horseCount; ++i) {
      GameObject* h = world->CreateObject("horse", tracks[static_cast<size_t>(i % kTracks)]);
      // Half of them as the game's templates make them: a ball raised to the body's middle.
      if (i % 2) {
        h->AddComponent<BoxCollider>()->size = {0.5f, 1.5f, 1.5f};
      } else {
        auto* ball = h->AddComponent<SphereCollider>();
        ball->radius = 0.6f;
        ball->center = {0, 0.75f, 0};
      }
      h->AddComponent<Rigidbody>()->isKinematic = true;
      horses.push_back(h);
      phase.push_back(static_cast<float>(i) * 0.618f);
    }
    Move(0);
  }

  void Move(float dt) {
    time += dt;
    for (size_t i = 0; i < horses.size(); ++i) {
      float a = phase[i] + time * 0.25f;
      float r = kRadius + static_cast<float>(i % 7) - 3;
      horses[i]->transform.SetLocalPosition({r * std::cos(a), 0, r * std::sin(a)});
      horses[i]->transform.SetLocalEulerAngles({0, -a * kRad2Deg, 0});
    }
  }
};

// Moves the horses with the clock stopped, then times one physics step. With `cold`, the caches
// are flushed first: the horses then come from memory, as after a frame of other work.
// "x_positions" compares the step with the least any step must do, measured in the same
// iterations: read every horse's world position once.
void TriggerStep(benchmark::State& state, bool cold) {
  using Clock = std::chrono::steady_clock;
  Stable s(static_cast<int>(state.range(0)));
  PhysicsService& physics = s.world->Service<PhysicsService>();
  std::vector<char> flush(64u << 20);
  auto evict = [&] {
    if (cold)
      for (size_t i = 0; i < flush.size(); i += 64) flush[i] = static_cast<char>(flush[i] + 1);
  };
  double stepTime = 0, baseTime = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.Move(0.02f);
    evict();
    auto t0 = Clock::now();
    Vector3 sum;
    for (GameObject* h : s.horses) sum += h->transform.position();
    benchmark::DoNotOptimize(sum);
    baseTime += std::chrono::duration<double>(Clock::now() - t0).count();
    s.Move(0);
    evict();
    state.ResumeTiming();
    auto t1 = Clock::now();
    physics.FixedStep(0.02f);
    stepTime += std::chrono::duration<double>(Clock::now() - t1).count();
  }
  benchmark::DoNotOptimize(flush.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["entries/step"] =
      benchmark::Counter(static_cast<double>(s.entries) / static_cast<double>(state.iterations()));
  state.counters["contacts"] = static_cast<double>(physics.contactCount());
  state.counters["x_positions"] = stepTime / baseTime;
}

void BM_TriggerStep(benchmark::State& state) { TriggerStep(state, false); }
void BM_TriggerStepCold(benchmark::State& state) { TriggerStep(state, true); }
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriggerStepCold)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_AgentStep(benchmark::State& state) {
  World world;
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* h = world.CreateObject("horse");
    h->transform.SetPosition({static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
    auto* a = h->AddComponent<NavMeshAgent>();
    a->updateRotation() = false;
    a->speed() = 5;
    a->acceleration() = 15;
    agents.push_back(a);
  }
  NavigationService& nav = world.Service<NavigationService>();
  int frame = 0;
  for (auto _ : state) {
    // New orders now and then, as horses reach their waypoints.
    if (frame++ % 120 == 0)
      for (size_t i = 0; i < agents.size(); ++i)
        agents[i]->SetDestination(
            {static_cast<float>((i * 37 + static_cast<size_t>(frame)) % 200), 0, static_cast<float>((i * 11) % 200)});
    nav.LateStep(1.0f / 60);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AgentStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
