/*
 * Runs the suspend and finish side of routines; World::resume drives the other side. Both meet in
 * the RoutineEntry that currentRoutine points to while a frame runs. An awaitable records there
 * what it waits for, and awaiting a Routine pushes the child's frame and sets transfer, so the
 * World's loop resumes the new top. A finished frame pops itself and hands control back to its
 * caller the same way.
 */
#include "engine/core/routine.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace kv {

RoutineEntry::~RoutineEntry() { destroyFrames(); }

void RoutineEntry::destroyFrames() {
  // Innermost first: an outer frame may own locals the inner one refers to.
  while (!stack.empty()) {
    auto h = stack.back();
    // Popped before destroy, so a local's destructor that leads back here cannot destroy the same
    // frame twice.
    stack.pop_back();
    h.destroy();
  }
}

namespace detail {
RoutineEntry*& currentRoutine() {
  thread_local RoutineEntry* current = nullptr;
  return current;
}

void suspendFor(WaitKind kind, double seconds, std::function<bool()> until) {
  RoutineEntry* e = currentRoutine();
  if (!e) return;
  e->wait = kind;
  e->until = std::move(until);
  e->suspendedFrame = e->world ? e->world->time().frameCount : 0;
  if (e->world) {
    if (kind == WaitKind::GameSeconds) e->resumeAt = e->world->time().time + seconds;
    if (kind == WaitKind::RealSeconds) e->resumeAt = e->world->time().unscaledTime + seconds;
  }
}
}  // namespace detail

void Routine::await_suspend(coro::coroutine_handle<>) noexcept {
  RoutineEntry* e = detail::currentRoutine();
  e->stack.push_back(release());
  e->transfer = true;  // the child runs now, inside the same resumption
}

void Routine::promise_type::FinalAwaiter::await_suspend(coro::coroutine_handle<promise_type> h) noexcept {
  RoutineEntry* e = detail::currentRoutine();
  if (!e || e->stack.empty() || e->stack.back() != h) {
    h.destroy();
    return;
  }
  e->stack.pop_back();
  h.destroy();
  // An exception in a nested routine is not rethrown in its caller: the outer frames are destroyed
  // too and the whole routine ends.
  if (e->failed) {
    e->destroyFrames();
    e->wait = WaitKind::Done;
    return;
  }
  if (!e->stack.empty()) {
    e->transfer = true;  // the caller goes on at once
    return;
  }
  e->wait = WaitKind::Done;
}

void Routine::promise_type::unhandled_exception() {
  RoutineEntry* e = detail::currentRoutine();
  std::string what = "unknown error";
  try {
    throw;
  } catch (const std::exception& ex) {
    what = ex.what();
  } catch (...) {
  }
  if (e) {
    e->failed = true;
    std::string who = e->owner ? std::string(e->owner->className()) + " on " + e->owner->gameObject().name : "routine";
    logError("routine of " + who + " failed: " + what);
  } else {
    logError("routine failed: " + what);
  }
}

}  // namespace kv
