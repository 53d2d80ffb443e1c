/*
 * Reads whole files under a size cap and replaces files so that the target name holds either the
 * old content or the complete new one. A write goes to a temporary file beside the target, which
 * is synced, closed and renamed over it before the folder is synced. Copying builds on this: the
 * copy is written under a side name, then published by a rename that refuses an existing target.
 * Failures come back as results with a message, and a process-wide hook can force named stages to
 * fail. The folder lock lasts as long as the object that owns its descriptor.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/core/host.h"

namespace kv::files {
namespace {
// An empty hook allows every stage. It is read without a lock, so it must not be replaced while
// another thread is using these functions.
FaultHook g_hook;

bool allowed(std::string_view stage) { return !g_hook || g_hook(stage); }

// Takes the error number as an argument so that a caller can save errno before cleanup calls
// overwrite it.
Result fail(const std::string& what, int err) {
  return {false, what + ": " + std::strerror(err), err};
}

// A bare file name has an empty parent, which open would reject, so it becomes ".".
std::string dirOf(const std::string& path) {
  auto p = std::filesystem::path(path).parent_path();
  return p.empty() ? std::string(".") : p.string();
}
}  // namespace

void setFaultHookForTesting(FaultHook hook) { g_hook = std::move(hook); }

ReadResult read(const std::string& path, size_t maxBytes) {
  ReadResult r;
  // Non-blocking so that opening a FIFO returns at once; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    r.status = e == ENOENT ? ReadResult::Status::Missing : ReadResult::Status::Unreadable;
    r.error = "cannot open " + path + ": " + std::strerror(e);
    return r;
  }
  // Exits after a successful open go through here, which closes the descriptor and drops partial
  // bytes unless the status is Ok. The message is built before the close, while errno still holds
  // the cause.
  auto give = [&](ReadResult::Status s, std::string why) {
    ::close(fd);
    r.status = s;
    r.error = std::move(why);
    if (s != ReadResult::Status::Ok) r.bytes.clear();
    return std::move(r);
  };
  struct stat st {};
  // Inspects the open descriptor rather than the path, so the file checked is the one read even if
  // the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return give(ReadResult::Status::Unreadable, "cannot inspect " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) {
    const char* what = S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a pipe" : "a special file";
    return give(ReadResult::Status::Unreadable, path + " is " + what + ", not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    return give(ReadResult::Status::TooLarge, path + " is larger than " + std::to_string(maxBytes) + " bytes");
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!allowed("read")) return give(ReadResult::Status::Unreadable, "cannot read " + path + ": injected failure");
  // The reported size is only a hint for the allocation; the loop reads until end of file.
  r.bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give(ReadResult::Status::Unreadable, "cannot read " + path + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (r.bytes.size() + static_cast<size_t>(n) > maxBytes)
      return give(ReadResult::Status::TooLarge, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    r.bytes.append(buf, static_cast<size_t>(n));
  }
  return give(ReadResult::Status::Ok, {});
}

std::optional<std::string> readFile(const std::string& path, std::string* error, size_t maxBytes) {
  ReadResult r = read(path, maxBytes);
  if (r) return std::move(r.bytes);
  if (error) *error = std::move(r.error);
  return std::nullopt;
}

Result writeFileAtomic(const std::string& path, std::string_view bytes) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  // The temporary name shares the target's folder because rename cannot cross file systems. The
  // random suffix makes a clash between concurrent writers unlikely.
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
  // A write may accept fewer bytes than asked, so the loop resumes at done. Empty input skips it
  // and still produces an empty file.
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
  // The data must reach the disk before the rename, or a power loss could leave the target name
  // pointing at incomplete content.
  if (::fsync(fd) != 0) return abandon(fail("cannot sync " + tmp, errno));
  // Does not use abandon, which would close the descriptor a second time.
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
  // Syncing the folder makes the rename itself durable. Errors here are ignored because the new
  // content is already in place.
  if (allowed("dirsync")) {
    int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  host::dataChanged();
  return {true, {}};
}

bool exists(const std::string& path) {
  // stat follows links, so a dangling symbolic link counts as absent, while a folder counts as
  // present.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Result removeFile(const std::string& path) {
  // A file that is already gone counts as removed, so the call can be repeated.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail("cannot remove " + path, errno);
  return {true, {}};
}

Result renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail("cannot rename " + from, errno);
  return {true, {}};
}

Result renameNew(const std::string& from, const std::string& to) {
  // A hard link fails when `to` exists, which a plain rename would replace.
  if (::link(from.c_str(), to.c_str()) == 0) {
    // If this fails, both names remain and refer to the same file.
    if (::unlink(from.c_str()) != 0) return fail("cannot remove " + from, errno);
    return {true, {}};
  }
  int e = errno;
  if (e == EEXIST) return fail("cannot rename " + from + " to " + to, e);
  // These errors mean that a link cannot be made here, so the fallback is tried; others are final.
  if (e != EPERM && e != EOPNOTSUPP && e != EXDEV && e != EMLINK) return fail("cannot rename " + from + " to " + to, e);
  // A file system without hard links: check, then rename.
  struct stat st {};
  // lstat does not follow links, so even a dangling symbolic link at the target counts as taken.
  if (::lstat(to.c_str(), &st) == 0) return fail("cannot rename " + from + " to " + to, EEXIST);
  return renameFile(from, to);
}

Result copyNew(const std::string& from, const std::string& to) {
  ReadResult src = read(from);
  if (!src) return {false, src.error};
  // The slow copying happens under the side name, so `to` appears only once its content is
  // complete and synced.
  std::string tmp = to + ".part";
  if (auto w = writeFileAtomic(tmp, src.bytes); !w) return w;
  auto r = renameNew(tmp, to);
  if (!r) ::unlink(tmp.c_str());
  return r;
}

// The lock belongs to the open descriptor, not to the file's existence, so a .lock left by a
// crashed process does not block the next one. LOCK_NB makes a held lock return at once as busy
// instead of waiting.
FolderLock FolderLock::take(const std::string& dir) {
  FolderLock l;
  std::string path = join(dir, ".lock");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    l.error = "cannot create " + path + ": " + std::strerror(errno);
    return l;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    l.busy = e == EWOULDBLOCK;
    l.error = l.busy ? dir + " is in use by another running game" : "cannot lock " + path + ": " + std::strerror(e);
    ::close(fd);
    return l;
  }
  l.fd_ = fd;
  return l;
}

// The source gives up its descriptor, so its destructor does not release the lock.
FolderLock::FolderLock(FolderLock&& o) noexcept : busy(o.busy), error(std::move(o.error)), fd_(o.fd_) { o.fd_ = -1; }

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
  if (this != &o) {
    // Any lock already held is released before the new one is taken over; the self-assignment
    // check keeps an object from closing its own.
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
    busy = o.busy;
    error = std::move(o.error);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result makeDirs(const std::string& path) {
  std::error_code ec;
  // A folder that already exists is not an error.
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
