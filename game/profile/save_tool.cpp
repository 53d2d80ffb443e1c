#include "game/profile/save_tool.h"

#include <sys/stat.h>

#include "engine/core/files.h"
#include "engine/core/json_depth.h"
#include "game/profile/profile_json.h"
#include "game/profile/save_codec.h"
#include "game/profile/save_load_manager.h"

namespace kv {
namespace {

constexpr const char* kUsage =
    "usage: kelvora save dump FILE | write JSON FILE | check FILE";

// Messages may quote bytes from the file: keep them on one line and free of
// terminal control sequences.
std::string oneLine(std::string_view s) {
  // A line feed becomes the four characters \x0a. Bytes from 0x80 up pass unchanged, so UTF-8 text
  // stays readable.
  std::string out;
  for (char c : s) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and be escaped as
    // control characters.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int failure(std::ostream& err, const std::string& what) {
  err << "kelvora save: " << oneLine(what) << "\n";
  return 1;
}

// Reads and decodes a save file; on failure reports and returns the exit code.
int decodeFile(const std::string& path, DecodeResult& r, std::ostream& err) {
  std::string why;
  auto bytes = files::readFile(path, &why, SaveLoadManager::kMaxFileBytes);
  if (!bytes) return failure(err, why);
  // After this, a return of 0 means r.profile is set, which the caller relies on when it
  // dereferences it.
  r = decodeProfile(*bytes);
  if (r.status == DecodeResult::Status::NotProfile)
    return failure(err, path + " holds " + r.rootClass + ", not a profile");
  if (r.status == DecodeResult::Status::Error) return failure(err, path + ": " + r.error);
  return 0;
}

}  // namespace

int runSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string cmd = args.empty() ? "" : args[0];
  if ((cmd == "dump" || cmd == "check") && args.size() == 2) {
    DecodeResult r;
    if (int code = decodeFile(args[1], r, err)) return code;
    if (cmd == "dump") {
      out << profileToJson(*r.profile).dump(2) << "\n";
    } else {
      out << args[1] << ": readable profile, level " << r.profile->level << ", " << r.profile->coins << " coins"
          << (r.profile->weekChallenge ? ", with a week" : "") << "\n";
    }
    return 0;
  }
  if (cmd == "write" && args.size() == 3) {
    std::string why;
    auto text = files::readFile(args[1], &why, SaveLoadManager::kMaxFileBytes);
    if (!text) return failure(err, why);
    if (!jsonDepthWithin(*text)) return failure(err, args[1] + ": " + jsonTooDeepMessage());
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
      // Parse again only to say where it broke.
      try {
        j = nlohmann::json::parse(*text);
      } catch (const nlohmann::json::exception& e) {
        return failure(err, args[1] + ": " + e.what());
      }
    }
    std::string error;
    auto p = profileFromJson(j, error);
    if (!p) return failure(err, args[1] + ": " + error);
    // A save file is replaced only when it is one: a FIFO, a device or a folder under
    // that name is refused, as the game's own loader leaves them alone. A link is
    // followed only to a regular file.
    struct stat st {};
    if (::stat(args[2].c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return failure(err, args[2] + " is not a regular file; nothing written");
    if (auto r = SaveLoadManager::writeProfileFile(args[2], *p); !r) return failure(err, r.error);
    return 0;
  }
  err << "kelvora save: " << (cmd.empty() ? "missing command" : "bad arguments for \"" + oneLine(cmd) + "\"") << "\n"
      << kUsage << "\n";
  return 2;
}

}  // namespace kv
