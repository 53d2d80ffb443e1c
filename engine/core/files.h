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
  explicit operator bool() const { return ok; }
};

// Reads a whole file; nullopt (and the reason in *error) when it cannot be read.
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr, size_t maxBytes = 64u << 20);
Result writeFileAtomic(const std::string& path, std::string_view bytes);
bool exists(const std::string& path);
Result removeFile(const std::string& path);
Result renameFile(const std::string& from, const std::string& to);
Result makeDirs(const std::string& path);
std::string join(const std::string& dir, const std::string& name);

// Test hook: called before each stage of an atomic write ("open", "write", "fsync",
// "rename", "dirsync"); returning false makes that stage fail as a real I/O error would.
// During "write" the hook's refusal leaves a half-written temporary file behind.
using FaultHook = std::function<bool(std::string_view stage)>;
void setFaultHookForTesting(FaultHook hook);

}  // namespace kv::files
