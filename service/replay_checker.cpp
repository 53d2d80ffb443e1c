/*
 * Hands a replay to an external command as a temporary file and turns the one line of JSON it
 * prints into a result. A call first waits for one of a limited number of slots, shared by the
 * callers of the same checker, then spawns the command and reads its output through a pipe until
 * end of file or the deadline. The child is reaped before the answer is judged, and failures come
 * back as a reason in the result.
 */
#include "service/replay_checker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

extern char** environ;

namespace kv::service {

struct ReplayChecker::Impl {
  std::vector<std::string> command;
  int timeoutSeconds = 10;
  int parallel = 1;
  std::mutex m;
  std::condition_variable cv;
  int running = 0;
};

ReplayChecker::ReplayChecker(std::vector<std::string> command, int timeoutSeconds, int parallel)
    : impl_(std::make_unique<Impl>()) {
  impl_->command = std::move(command);
  impl_->timeoutSeconds = timeoutSeconds;
  // At least one slot, since with zero the wait in check() would never end.
  impl_->parallel = std::max(1, parallel);
}

ReplayChecker::~ReplayChecker() = default;

namespace {

// The replay in a file of its own, removed when done.
struct TempFile {
  // Empty when the file could not be created or written in full; a partly written one is removed
  // at once.
  std::string path;
  explicit TempFile(const std::string& bytes) {
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "kelvora-check-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
    if (done == bytes.size()) path = buf.data();
    else unlink(buf.data());
  }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};

}  // namespace

ReplayCheckResult ReplayChecker::check(const std::string& replay) {
  ReplayCheckResult out;
  {
    std::unique_lock lock(impl_->m);
    impl_->cv.wait(lock, [&] { return impl_->running < impl_->parallel; });
    ++impl_->running;
  }
  // Declared before the temporary file, so it is destroyed after it: the slot is given back on
  // every return, once the file is gone.
  struct Release {
    Impl* impl;
    ~Release() {
      std::lock_guard lock(impl->m);
      --impl->running;
      impl->cv.notify_one();
    }
  } release{impl_.get()};

  TempFile file(replay);
  if (file.path.empty()) {
    out.reason = "no room for the replay";
    return out;
  }
  std::vector<std::string> args = impl_->command;
  args.push_back(file.path);
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFd[2];
  if (pipe2(pipeFd, O_CLOEXEC) != 0) {
    out.reason = "cannot start the check";
    return out;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The copy on descriptor 1 loses the close-on-exec flag, so the child keeps just that end of the
  // pipe.
  posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // While the parent held this end open, read would never report end of file.
  close(pipeFd[1]);
  if (rc != 0) {
    close(pipeFd[0]);
    out.reason = "cannot start the check";
    return out;
  }
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(impl_->timeoutSeconds);
  bool timedOut = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeFd[0], POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // A poll that timed out goes back to the deadline test, which ends the loop.
    if (n <= 0) continue;
    char buf[4096];
    ssize_t got = read(pipeFd[0], buf, sizeof buf);
    if (got <= 0) break;
    // Output past the cap is still read but dropped, so a talkative child does not block on a full
    // pipe.
    if (text.size() < 65536) text.append(buf, static_cast<size_t>(got));
  }
  close(pipeFd[0]);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    out.reason = "the check took longer than " + std::to_string(impl_->timeoutSeconds) + " s";
    return out;
  }
  // Without exceptions, bad JSON gives a discarded value, which is not an object and is caught
  // below.
  auto j = nlohmann::json::parse(text.substr(0, text.find('\n')), nullptr, false);
  if (!j.is_object()) {
    out.reason = WIFSIGNALED(status) ? "the check crashed" : "the check gave no answer";
    return out;
  }
  out.cpuSeconds = j.value("cpuSeconds", 0.0);
  out.score = j.value("score", int64_t{0});
  out.reached = j.value("valid", false) && j.value("match", false);
  if (!out.reached) out.reason = j.value("message", std::string("the replay does not play back"));
  return out;
}

}  // namespace kv::service
