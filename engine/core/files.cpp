#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace kv::files {
namespace {
FaultHook g_hook;

bool allowed(std::string_view stage) { return !g_hook || g_hook(stage); }

Result fail(const std::string& what, int err) {
  return {false, what + ": " + std::strerror(err)};
}

std::string dirOf(const std::string& path) {
  auto p = std::filesystem::path(path).parent_path();
  return p.empty() ? std::string(".") : p.string();
}
}  // namespace

void setFaultHookForTesting(FaultHook hook) { g_hook = std::move(hook); }

std::optional<std::string> readFile(const std::string& path, std::string* error, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      if (error) *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
      ::close(fd);
      return std::nullopt;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result writeFileAtomic(const std::string& path, std::string_view bytes) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  std::string tmp = path + ".tmp" + std::to_string(rng() % 1000000);
  if (!allowed("open")) return {false, "cannot create " + tmp + ": injected failure"};
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create " + tmp, errno);
  auto abandon = [&](Result r) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return r;
  };
  size_t done = 0;
  while (done < bytes.size()) {
    size_t chunk = bytes.size() - done;
    if (!allowed("write")) {
      // Leave half the bytes, as a full disk would, then give up.
      (void)!::write(fd, bytes.data() + done, chunk / 2);
      return abandon({false, "cannot write " + tmp + ": injected failure"});
    }
    ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(fail("cannot write " + tmp, errno));
    }
    done += static_cast<size_t>(n);
  }
  if (!allowed("fsync")) return abandon({false, "cannot sync " + tmp + ": injected failure"});
  if (::fsync(fd) != 0) return abandon(fail("cannot sync " + tmp, errno));
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot close " + tmp, errno);
  }
  if (!allowed("rename")) {
    ::unlink(tmp.c_str());
    return {false, "cannot replace " + path + ": injected failure"};
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail("cannot replace " + path, e);
  }
  if (allowed("dirsync")) {
    int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return {true, {}};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Result removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail("cannot remove " + path, errno);
  return {true, {}};
}

Result renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail("cannot rename " + from, errno);
  return {true, {}};
}

Result makeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return {false, "cannot create " + path + ": " + ec.message()};
  return {true, {}};
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace kv::files
