#pragma once
// The frame loop. One per process (Instance); the thread that first asks for it is the main
// thread. Tests drive it with StepFrame, the player program with Run.

#include <cstddef>
#include <memory>
#include <optional>

namespace engine {

class Component;
namespace detail {
class RoutineScheduler;
}

class Player {
 public:
  static Player& Instance();

  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Frames per second Run aims at; 0 or less runs frames back to back.
  void SetTargetFrameRate(int fps);
  int TargetFrameRate() const;

  // One frame of `deltaSeconds` (unscaled). Never sleeps. Main thread only, never from a hook.
  void StepFrame(double deltaSeconds);
  // Steps frames at the target rate, sleeping between them, until quit is requested or `frames`
  // frames or `seconds` wall-clock seconds have passed. Quit hooks run before it returns, if
  // they have not yet. Returns the quit code (0 when it stopped at a limit without a quit).
  int Run(std::optional<int> frames = std::nullopt, std::optional<double> seconds = std::nullopt);

  // Requests quit from any thread: at the end of the current (or next) frame every created
  // component gets OnApplicationQuit, then Run returns. The first code requested is kept.
  void Quit(int code = 0);
  bool QuitRequested() const;
  int QuitCode() const;

  // Deliver OnApplicationPause / OnApplicationFocus to every created, live component when the
  // state changes.
  void SetPaused(bool paused);
  bool paused() const;
  void SetFocused(bool focused);
  bool focused() const;

  // Destroys every scene object (their OnDisable and OnDestroy hooks run), ends every routine
  // and saves the stored settings and the secure store. The end of the player's life.
  void Shutdown();
  // Destroys everything without saving and puts time, input, screen, application, device,
  // stored settings, secure store, web requests, the dispatcher queue, the scene and the log
  // handlers back to their defaults: every test starts from the same clean engine.
  static void ResetForTests();

  bool inFrame() const;
  int FrameHookCount() const;  // components in the per-frame list (tests, diagnostics)

 private:
  friend class Component;
  friend class SceneObject;

  Player();
  ~Player();

  void RegisterHooks(Component& component);
  void UnregisterHooks(Component& component);
  void QueueFirstActive(Component& component);
  detail::RoutineScheduler& routines();

  // Hands the run of started components from items[first] (which has a preparer) that share
  // its preparer (before `count`) to it; returns the index of the first component after the run.
  static std::size_t PrepareFrameGroup(Component* const* items, std::size_t first, std::size_t count);
  void RunFixedSteps();
  void RunFirstActive();
  void DeliverQuit();
  void DestroyEverything();

  struct Data;
  std::unique_ptr<Data> m_data;
};

}  // namespace engine
