// Whole-file reads and atomic whole-file writes. A write goes to a temporary file in
// the same folder, is flushed and fsynced, renamed over the target and the folder is
// fsynced, so a crash or failure at any point leaves either the old or the new file.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::files {

struct Result {
  bool ok = false;
  std::string error;  // empty when ok
  int code = 0;       // the system's error number, when one caused the failure
  explicit operator bool() const { return ok; }
};

// What reading a whole file found. Only regular files are read: a FIFO, device or
// folder is refused without being opened for blocking reads, so no special file can
// hang the caller.
struct ReadResult {
  enum class Status { Ok, Missing, TooLarge, Unreadable };
  Status status = Status::Unreadable;
  std::string bytes;  // Ok
  std::string error;  // otherwise: what went wrong, naming the path
  explicit operator bool() const { return status == Status::Ok; }
};
ReadResult read(const std::string& path, size_t maxBytes = 64u << 20);

// Reads a whole file; nullopt (and the reason in *error) when it cannot be read.
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr, size_t maxBytes = 64u << 20);
Result writeFileAtomic(const std::string& path, std::string_view bytes);
bool exists(const std::string& path);
Result removeFile(const std::string& path);
Result renameFile(const std::string& from, const std::string& to);
Result makeDirs(const std::string& path);
std::string join(const std::string& dir, const std::string& name);

// An exclusive advisory lock on `dir`, held while the object lives (and released by
// the system if the process dies). Empty when it was not taken; `error` says why and
// `busy` tells another holder from a folder where no lock file can be made.
class FolderLock {
 public:
  static FolderLock take(const std::string& dir);
  FolderLock() = default;
  FolderLock(FolderLock&& o) noexcept;
  FolderLock& operator=(FolderLock&& o) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  bool held() const { return fd_ >= 0; }
  bool busy = false;
  std::string error;

 private:
  int fd_ = -1;
};

// Copies a file, keeping the source; fails rather than replace an existing `to`.
Result copyNew(const std::string& from, const std::string& to);
// Renames, failing rather than replace an existing `to`.
Result renameNew(const std::string& from, const std::string& to);

// Test hook: called before each stage of an atomic write ("open", "write", "fsync",
// "rename", "dirsync") and of a read ("read"); returning false makes that stage fail
// as a real I/O error would.
// During "write" the hook's refusal leaves a half-written temporary file behind.
using FaultHook = std::function<bool(std::string_view stage)>;
void setFaultHookForTesting(FaultHook hook);

}  // namespace kv::files
