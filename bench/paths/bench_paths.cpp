// 10,000 path followers stepped in one frame, against the bare curve work of the same samples:
//   Followers  one frame of the engine's loop with 10,000 PathComp on 20 shared paths: each
//              advances its run time, asks its strategy for the position, turns the fish onto
//              the heading toward it (in one frame at this turn rate), moves it, and tests for a
//              waypoint; the loop works out eight followers' positions and headings together
//   BareCurve  CatmullRomCurve::ConvertToConstantPathPerc + GetPoint for the same 10,000
//              (path, time fraction) pairs
//   FrameLoop  one frame with 10,000 components whose per-frame work is nothing: the share of
//              the engine's loop in the Followers row
// Every row runs kRounds rounds and prints the median with the lowest and highest round; the
// ratio divides each row's median by BareCurve's. Goal: Followers at most 2 ms per frame, ratio at
// most 2.

#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/runtime/player.h"
#include "engine/scene/scene_object.h"
#include "fish/path_comp.h"
#include "fish/path_mgr.h"
#include "support/rounds_reporter.h"

namespace {

using ZvFramework::PathComp;
using ZvFramework::PathMgr;
using ZvFramework::PointArray;
using ZvFramework::Vector3;

constexpr int kRounds = 5;
constexpr int kFollowers = 10000;
constexpr int kPaths = 20;
constexpr int kWaypoints = 8;
constexpr float kPathTime = 1e6f;  // long enough that no follower ends while measured

void AddPaths() {
  for (int id = 0; id < kPaths; ++id) {
    auto points = std::make_shared<PointArray>();
    for (int k = 0; k < kWaypoints; ++k) points->push_back({-10.0f + 3.0f * k, ((k + id) % 3 - 1) * 2.0f, 0.0f});
    PathMgr::Instance().AddPath(id, kPathTime, points, {}, std::vector<float>(kWaypoints, 1.0f), false);
  }
}

void Followers(benchmark::State& state) {
  engine::Player::ResetForTests();
  PathMgr::ResetForTests();
  AddPaths();
  engine::SceneObject* root = engine::SceneObject::Create("fish");
  for (int i = 0; i < kFollowers; ++i) {
    auto* comp = engine::SceneObject::Create("f", root)->AddComponent<PathComp>();
    comp->InitPathData(i % kPaths, PathComp::PATH_MODE_TOP_DOWN_2D);
    comp->UpdateRunTime(kPathTime * (i % 97) / 100.0f);
  }
  for (auto _ : state) engine::Player::Instance().StepFrame(1.0 / 30);
  engine::Player::ResetForTests();
}

// A component whose per-frame work is one store: what the frame loop itself costs per follower.
class Idle : public engine::Component {
 public:
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFrame() override { benchmark::DoNotOptimize(++m_frames); }

 private:
  int m_frames = 0;
};

void FrameLoop(benchmark::State& state) {
  engine::Player::ResetForTests();
  engine::SceneObject* root = engine::SceneObject::Create("idle");
  for (int i = 0; i < kFollowers; ++i) engine::SceneObject::Create("i", root)->AddComponent<Idle>();
  for (auto _ : state) engine::Player::Instance().StepFrame(1.0 / 30);
  engine::Player::ResetForTests();
}

void BareCurve(benchmark::State& state) {
  PathMgr::ResetForTests();
  AddPaths();
  std::vector<std::shared_ptr<ZvFramework::CatmullRomCurve>> curves;
  for (int id = 0; id < kPaths; ++id) curves.push_back(PathMgr::Instance().GetPathData(id)->GetCatmullRomCurve());
  float shift = 0;
  for (auto _ : state) {
    Vector3 sum;
    for (int i = 0; i < kFollowers; ++i) {
      const auto& curve = *curves[i % kPaths];
      sum += curve.GetPoint(curve.ConvertToConstantPathPerc((i % 97) / 100.0f + shift));
    }
    shift = shift > 0.01f ? 0 : shift + 1e-5f;
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(Followers)->Unit(benchmark::kMicrosecond)->Repetitions(kRounds);
BENCHMARK(BareCurve)->Unit(benchmark::kMicrosecond)->Repetitions(kRounds);
BENCHMARK(FrameLoop)->Unit(benchmark::kMicrosecond)->Repetitions(kRounds);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zvbench::RoundsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto reference = reporter.rounds.find("BareCurve");
  if (reference == reporter.rounds.end()) return 0;
  const double base = zvbench::SpreadOf(reference->second).median;
  if (base <= 0) return 0;
  std::printf("\nmedian of %d rounds [lowest, highest]; ratio to BareCurve's median\n", kRounds);
  for (const auto& [name, rounds] : reporter.rounds) {
    const zvbench::Spread t = zvbench::SpreadOf(rounds);
    std::printf("  %-10s %8.1f us/frame [%6.1f, %6.1f]   ratio %5.2f [%5.2f, %5.2f]%s\n", name.c_str(), t.median, t.min,
                t.max, t.median / base, t.min / base, t.max / base,
                name == "Followers" ? "   (goals: <= 2000 us, ratio <= 2)" : "");
  }
  return 0;
}
