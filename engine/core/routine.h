// Timed routines as C++20 coroutines. A routine is a function returning Routine that
// reads top to bottom: `co_await NextFrame{}`, `co_await WaitSeconds{1.5f}`,
// `co_await WaitUntil{[&]{ return ready; }}`, or `co_await otherRoutine()` to run a
// nested one to its end. Routines are started by a Component (startRoutine), run at once
// up to their first wait, and are resumed by the World at the documented frame points.
// Lambdas that are coroutines must not capture: their captures die with the lambda
// object; pass what they need as parameters instead.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's C++ library still keeps coroutines under experimental/.
#include <experimental/coroutine>
#endif
#include <functional>
#include <vector>

namespace kv {

#if __has_include(<coroutine>)
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

class Component;
class World;

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until, Done };

// One running routine with its stack of nested coroutine frames (innermost last).
struct RoutineEntry {
  World* world = nullptr;
  Component* owner = nullptr;
  std::vector<coro::coroutine_handle<>> stack;
  WaitKind wait = WaitKind::None;
  double resumeAt = 0;
  long suspendedFrame = 0;
  std::function<bool()> until;
  bool running = false;
  // The frame on top changed (a nested routine began or ended): the World resumes the
  // new top at once. A trampoline rather than a symmetric transfer, which would need
  // tail calls the browser build cannot use.
  bool transfer = false;
  bool cancelled = false;
  bool failed = false;
  ~RoutineEntry();
  void destroyFrames();
};

namespace detail {
// The routine being resumed on this thread; awaitables record their wait in it.
RoutineEntry*& currentRoutine();
void suspendFor(WaitKind kind, double seconds, std::function<bool()> until = {});
void reportRoutineFailure(RoutineEntry* entry);
}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    Routine get_return_object() { return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)}; }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(coro::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(coro::coroutine_handle<promise_type> h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  coro::coroutine_handle<promise_type> release() {
    auto h = h_;
    h_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a routine runs it inside the current one until it ends.
  bool await_ready() const noexcept { return !h_; }
  void await_suspend(coro::coroutine_handle<>) noexcept;
  void await_resume() const noexcept {}

 private:
  coro::coroutine_handle<promise_type> h_;
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<>) const { detail::suspendFor(WaitKind::NextFrame, 0); }
  void await_resume() const noexcept {}
};
// Game time: scaled by the time scale, frozen while it is 0.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<>) const { detail::suspendFor(WaitKind::GameSeconds, seconds); }
  void await_resume() const noexcept {}
};
struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<>) const { detail::suspendFor(WaitKind::RealSeconds, seconds); }
  void await_resume() const noexcept {}
};
// Resumes after the frame has been rendered (screenshots).
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<>) const { detail::suspendFor(WaitKind::EndOfFrame, 0); }
  void await_resume() const noexcept {}
};
// Checked once per frame, at the routine phase.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(coro::coroutine_handle<>) { detail::suspendFor(WaitKind::Until, 0, std::move(condition)); }
  void await_resume() const noexcept {}
};

}  // namespace kv
