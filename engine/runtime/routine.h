#pragma once
// Frame routines: C++20 coroutines that run on a component across frames.
//
//   engine::Routine AppMain::LoadConfig() {
//     auto request = engine::WebRequest::Get(path);
//     request->Send();
//     co_await *request;             // any object with `bool IsDone() const`, polled per frame
//     co_await engine::NextFrame{};
//     co_await engine::Seconds{0.4};
//     co_await OtherRoutine();       // runs it as a child, resumes when it has finished
//   }
//   StartRoutine(LoadConfig());
//
// A Routine is lazy: nothing runs until StartRoutine (which runs it at once up to its first
// wait) or until a running routine awaits it. Waits and when they resume:
//   NextFrame       the next frame, after the per-frame hooks
//   Seconds         the first frame whose scaled time has advanced by the span (at least one frame)
//   RealSeconds     the same with unscaled time, which the real loop takes from the wall clock
//   EndOfFrame      the end of the current frame (the next one when awaited at the end of a frame)
//   FixedStep       after the next fixed step's hooks
//   WaitUntil/While checked from the next frame on, once per frame
//   IsDone objects  polled from the next frame on, once per frame, and also whenever another
//                   thread wakes the frame loop between frames (a transfer or a worker job
//                   ended, an action was queued): finished work goes on at once, not a frame
//                   later; tests that step frames see them per frame only. Await the object itself
//                   (`co_await *request`) and keep it alive while waiting, or await a
//                   std::shared_ptr to it (the wait then holds a reference). A shared object
//                   that also has `Result()` gives its result as the value of the co_await
//                   (`const bool confirmed = co_await answer;`), read when the wait is over.
//   a Routine       runs at once as a child; the parent continues as soon as it finishes, in the
//                   same frame, and gets the child's exception rethrown, if any.
// An exception that leaves the outermost routine is logged at the exception level with the
// exception's text, and the routine ends. Main thread only.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

struct NextFrame {};
struct EndOfFrame {};
struct FixedStep {};
struct Seconds {
  double seconds = 0.0;
};
struct RealSeconds {
  double seconds = 0.0;
};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};

// Identifies a started routine; zero when the routine could not start.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

template <class T>
concept Pollable = requires(const T& t) {
  { t.IsDone() } -> std::convertible_to<bool>;
};

// A pollable object with a result to hand to the routine that awaited it.
template <class T>
concept PollableWithResult = Pollable<T> && requires(const T& t) {
  {t.Result()};
};

namespace detail {

// Done: an awaited object's completion; polled like Until in every frame, and also between frames
// when another thread woke the frame loop, so that finished work is picked up at once.
enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, FixedStep, Until, Done };
struct RoutineTask;
class RoutineScheduler;

// Records what the suspended coroutine `handle` of `task` waits for.
void SetRoutineWait(RoutineTask* task, std::coroutine_handle<> handle, WaitKind kind, double seconds,
                    std::function<bool()> predicate);
void OnRoutineFinished(RoutineTask* task);
void OnRoutineException(RoutineTask* task, std::exception_ptr exception);

}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    explicit WaitAwaiter(detail::WaitKind k, double s = 0.0, std::function<bool()> p = {})
        : kind(k), seconds(s), predicate(std::move(p)) {}
    detail::WaitKind kind;
    double seconds;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle handle) const {
      detail::SetRoutineWait(handle.promise().task, handle, kind, seconds, predicate);
    }
    void await_resume() const noexcept {}
  };

  // A WaitAwaiter whose co_await yields the awaited object's Result() (a copy: the object may
  // go with the wait).
  template <class T>
  struct ResultAwaiter : WaitAwaiter {
    ResultAwaiter(std::shared_ptr<T> o, std::function<bool()> done)
        : WaitAwaiter(detail::WaitKind::Done, 0.0, std::move(done)), object(std::move(o)) {}
    std::shared_ptr<T> object;
    auto await_resume() const { return object->Result(); }
  };

  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) const noexcept {
      child.promise().task = parent.promise().task;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
    }
  };

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle handle) const noexcept {
      auto& promise = handle.promise();
      if (promise.continuation) return promise.continuation;
      detail::OnRoutineFinished(promise.task);
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() {
      // A child hands its exception to the routine awaiting it; the outermost one logs it.
      if (continuation) {
        exception = std::current_exception();
      } else {
        detail::OnRoutineException(task, std::current_exception());
      }
    }

    WaitAwaiter await_transform(NextFrame) const { return WaitAwaiter(detail::WaitKind::NextFrame); }
    WaitAwaiter await_transform(EndOfFrame) const { return WaitAwaiter(detail::WaitKind::EndOfFrame); }
    WaitAwaiter await_transform(FixedStep) const { return WaitAwaiter(detail::WaitKind::FixedStep); }
    WaitAwaiter await_transform(Seconds s) const { return WaitAwaiter(detail::WaitKind::Seconds, s.seconds); }
    WaitAwaiter await_transform(RealSeconds s) const { return WaitAwaiter(detail::WaitKind::RealSeconds, s.seconds); }
    WaitAwaiter await_transform(WaitUntil w) const {
      return WaitAwaiter(detail::WaitKind::Until, 0.0, std::move(w.predicate));
    }
    WaitAwaiter await_transform(WaitWhile w) const {
      return WaitAwaiter(detail::WaitKind::Until, 0.0, [p = std::move(w.predicate)] { return !p(); });
    }
    ChildAwaiter await_transform(Routine& child) const { return {child.m_handle}; }
    ChildAwaiter await_transform(Routine&& child) const { return {child.m_handle}; }
    // The object (or the temporary) must outlive the wait; the pointer is what is kept.
    template <class T>
    requires Pollable<std::remove_cvref_t<T>> WaitAwaiter await_transform(T&& object)
    const {
      const auto* watched = &object;
      return WaitAwaiter(detail::WaitKind::Done, 0.0, [watched] { return static_cast<bool>(watched->IsDone()); });
    }
    template <Pollable T>
    WaitAwaiter await_transform(const std::shared_ptr<T>& object) const {
      return WaitAwaiter(detail::WaitKind::Done, 0.0, [object] { return static_cast<bool>(object->IsDone()); });
    }
    template <PollableWithResult T>
    ResultAwaiter<T> await_transform(const std::shared_ptr<T>& object) const {
      return ResultAwaiter<T>(object, [object] { return static_cast<bool>(object->IsDone()); });
    }
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(m_handle); }
  bool done() const { return m_handle && m_handle.done(); }

 private:
  friend class detail::RoutineScheduler;
  explicit Routine(Handle handle) : m_handle(handle) {}
  void Reset() {
    if (m_handle) m_handle.destroy();
    m_handle = {};
  }
  Handle m_handle;
};

}  // namespace engine
