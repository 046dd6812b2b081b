// Costs of the interface and animation services at the sizes the game reaches: a main
// screen of a few hundred widgets, and an animator on each of up to a thousand horses.
#include <benchmark/benchmark.h>

#include "platform/Animator.h"
#include "platform/UI.h"

using namespace platform;

namespace {

constexpr int kHorses = 1000;
constexpr float kFrame = 1.0f / 60.0f;

std::vector<Animator*> Herd(World& world) {
  std::vector<Animator*> herd;
  for (int i = 0; i < kHorses; ++i) herd.push_back(world.CreateObject("horse")->AddComponent<Animator>());
  return herd;
}

// Each horse feeds its two parameters every frame; by name the lookup runs each time.
void BM_AnimatorDampByName(benchmark::State& state) {
  World world;
  auto herd = Herd(world);
  float v = 0;
  for (auto _ : state) {
    v = v > 1 ? 0 : v + 0.01f;
    for (Animator* a : herd) {
      a->SetFloat("Forward", v, 0.1f, kFrame);
      a->SetFloat("Turn", -v, 0.1f, kFrame);
    }
  }
  state.SetItemsProcessed(state.iterations() * kHorses);
}
BENCHMARK(BM_AnimatorDampByName);

void BM_AnimatorDampById(benchmark::State& state) {
  World world;
  auto herd = Herd(world);
  const CallName forward("Forward"), turn("Turn");
  float v = 0;
  for (auto _ : state) {
    v = v > 1 ? 0 : v + 0.01f;
    for (Animator* a : herd) {
      a->SetFloat(forward, v, 0.1f, kFrame);
      a->SetFloat(turn, -v, 0.1f, kFrame);
    }
  }
  state.SetItemsProcessed(state.iterations() * kHorses);
}
BENCHMARK(BM_AnimatorDampById);

void BM_AnimatorServiceStep(benchmark::State& state) {
  World world;
  auto herd = Herd(world);
  AnimationClip gallop;
  gallop.keys = {{0}, {0.5f, {0, 2}}, {1}};
  gallop.loop = true;
  for (Animator* a : herd) {
    a->AddState("Gallop", gallop);
    a->Play("Gallop");
  }
  auto& service = world.Service<AnimatorService>();
  for (auto _ : state) service.LateStep(kFrame);
  state.SetItemsProcessed(state.iterations() * kHorses);
}
BENCHMARK(BM_AnimatorServiceStep);

// A main screen: bars, a row of track buttons with their five children, a few panels.
World* MainScreen() {
  auto* world = new World();
  GameObject* canvas = world->CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  auto box = [&](GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* go = world->CreateObject("w", parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    go->AddComponent<Image>();
    return go;
  };
  for (int panel = 0; panel < 8; ++panel) {
    GameObject* p = box(canvas, {0, -800.0f + panel * 200}, {1000, 180});
    for (int b = 0; b < 6; ++b) {
      GameObject* button = box(p, {-400.0f + b * 160, 0}, {150, 150});
      button->AddComponent<Button>();
      for (int child = 0; child < 5; ++child) box(button, {0, 0}, {60, 60})->AddComponent<Text>();
    }
  }
  return world;
}

void BM_UIDrawWalk(benchmark::State& state) {
  std::unique_ptr<World> world(MainScreen());
  auto& ui = world->Service<UIService>();
  size_t drawn = 0;
  for (auto _ : state) {
    drawn = 0;
    ui.ForEachDrawable([&](const UIDrawable&) { ++drawn; });
  }
  state.counters["drawables"] = static_cast<double>(drawn);
}
BENCHMARK(BM_UIDrawWalk);

void BM_UIRoutePress(benchmark::State& state) {
  std::unique_ptr<World> world(MainScreen());
  auto& ui = world->Service<UIService>();
  for (auto _ : state) benchmark::DoNotOptimize(ui.RouteAt({540, 960}));
}
BENCHMARK(BM_UIRoutePress);

}  // namespace
