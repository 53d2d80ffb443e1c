/*
 * Turns the command line into an Options value with the help of one table, whose rows hold an
 * option's name, the placeholder for its value, its help line and a function that checks the value
 * and stores it. parseOptions finds the row, works out whether the value stands after '=' or in
 * the next argument, and then calls that function; the first error ends the parse. helpText prints
 * the same rows, so an option added to the table is both understood and listed. Checks here look
 * at the form and range of a value, and what the option leads to happens elsewhere.
 */
#include "app/options.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <functional>

#include "engine/render/render_scale.h"
#include "engine/services/network_game_service.h"
#include "engine/services/local_game_service.h"

namespace kv::app {
namespace {

// One row of the table. apply gets the options, the value (empty for a flag) and the error text;
// when it returns false it must have set the error, because parseOptions adds none of its own.
struct OptionDef {
  const char* name;
  const char* arg;  // nullptr: a flag
  const char* help;
  std::function<bool(Options&, const std::string&, std::string&)> apply;
};

// Numbers are plain decimal: an optional minus, digits, and for fractions one point
// followed by digits. No spaces, plus signs, hexadecimal, exponents, "inf" or "nan".
bool plainDecimal(const std::string& s, bool fraction) {
  // The minus sign is skipped only when something follows it, so "-" alone meets the loop and
  // fails as a character that is no digit.
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  size_t digits = 0, point = std::string::npos;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (fraction && s[i] == '.' && point == std::string::npos && digits > 0) {
      // A point needs a digit before it and may come once, so ".5" and "1.2.3" are refused.
      point = i;
    } else {
      return false;
    }
  }
  // The first test refuses empty text, the second a point at the end: "5." has its point at 1, the
  // last index, while "2.5" has it at 1 with the last index at 2. Without a point npos never
  // equals the last index of a text that has digits.
  return digits > 0 && point != s.size() - 1;
}

// Both bounds are included. A number too large for long fails in from_chars, and one outside the
// bounds fails after it has been written, so out may be changed even when the result is false.
bool toLong(const std::string& s, long lo, long hi, long& out) {
  if (!plainDecimal(s, false)) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

bool toFloat(const std::string& s, float& out) {
  if (!plainDecimal(s, true)) return false;
  // Plain digits with at most one point, so the C library's reader takes exactly them
  // (the browser build's C++ library has no floating-point from_chars).
  errno = 0;
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  // strtof reports a value out of range through errno and never clears it on success, which is why
  // it is set to 0 before the call. The end pointer shows that the whole text was read.
  return errno != ERANGE && end == s.c_str() + s.size();
}

// Built on the first call and kept until the program ends, so pointers to its rows stay valid. The
// order of the rows is the order of the help text.
const std::vector<OptionDef>& defs() {
  static const std::vector<OptionDef> d = {
      {"--help", nullptr, "show this help and exit", [](Options& o, const std::string&, std::string&) { return o.help = true; }},
      {"--headless", nullptr, "run without a window or sound device",
       [](Options& o, const std::string&, std::string&) { return o.headless = true; }},
      {"--frames", "N", "stop after N frames",
       [](Options& o, const std::string& v, std::string& e) {
         // Writes straight into the options, even a number beyond the limit; that does no harm
         // because parseOptions returns no options after a failure. 0 is accepted.
         if (toLong(v, 0, 100'000'000, o.frames)) return true;
         e = "--frames needs a whole number from 0, got '" + v + "'";
         return false;
       }},
      {"--scene", "NAME", "start in scene NAME (default MainMenu)",
       [](Options& o, const std::string& v, std::string& e) {
         // A scene name becomes part of a file name (scenes/NAME.json), so names such as "a/b" or
         // "../x" are refused.
         if (!v.empty() && v.find('/') == std::string::npos && v.find("..") == std::string::npos) {
           o.scene = v;
           return true;
         }
         e = "--scene needs a scene name, got '" + v + "'";
         return false;
       }},
      {"--data-dir", "DIR", "keep the save file, settings and logs in DIR",
       [](Options& o, const std::string& v, std::string& e) {
         // An empty value can arrive as `--data-dir=` or as an empty quoted argument. The folder
         // itself is not looked at here.
         if (!v.empty()) {
           o.dataDir = v;
           return true;
         }
         e = "--data-dir needs a folder";
         return false;
       }},
      {"--content-dir", "DIR", "read game content from DIR",
       [](Options& o, const std::string& v, std::string& e) {
         if (!v.empty()) {
           o.contentDir = v;
           return true;
         }
         e = "--content-dir needs a folder";
         return false;
       }},
      {"--seed", "S", "seed the random generator (whole number)",
       [](Options& o, const std::string& v, std::string& e) {
         uint64_t s = 0;
         // Read directly and not through toLong, because a seed may use the full unsigned 64-bit
         // range, up to 18446744073709551615. A minus sign is refused for an unsigned type.
         auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
         if (ec == std::errc() && p == v.data() + v.size()) {
           o.seed = s;
           return true;
         }
         e = "--seed needs a whole number, got '" + v + "'";
         return false;
       }},
      {"--lang", "es|en|lt", "set the game's language before start-up",
       [](Options& o, const std::string& v, std::string& e) {
         if (v == "es" || v == "en" || v == "lt") {
           o.lang = v;
           return true;
         }
         e = "--lang must be es, en or lt, got '" + v + "'";
         return false;
       }},
      {"--screenshot", "FILE", "render the frames, write the last one to FILE (PNG) and exit",
       [](Options& o, const std::string& v, std::string& e) {
         if (!v.empty()) {
           o.screenshot = v;
           return true;
         }
         e = "--screenshot needs a file name";
         return false;
       }},
      {"--size", "WxH", "window or screenshot size (default 1280x720)",
       [](Options& o, const std::string& v, std::string& e) {
         size_t x = v.find('x');
         long w = 0, h = 0;
         // Splits at the first 'x': "1280x720" gives "1280" and "720", while "1280x720x2" fails
         // because "720x2" is no number. Both sides go into temporaries, so the size is stored
         // only when both are good.
         if (x != std::string::npos && toLong(v.substr(0, x), 64, 8192, w) && toLong(v.substr(x + 1), 64, 8192, h)) {
           o.width = static_cast<int>(w);
           o.height = static_cast<int>(h);
           return true;
         }
         e = "--size needs WIDTHxHEIGHT between 64 and 8192, got '" + v + "'";
         return false;
       }},
      {"--ads", "MODE",
       "script the rewarded-video adverts: finished, skipped, failed or unready (default: they play, with a skip button)",
       [](Options& o, const std::string& v, std::string& e) {
         // "play" is accepted besides the four modes that the help line lists.
         if (v == "finished" || v == "skipped" || v == "failed" || v == "unready" || v == "play") {
           o.ads = v;
           return true;
         }
         e = "--ads must be finished, skipped, failed or unready, got '" + v + "'";
         return false;
       }},
      {"--service", "URL",
       "use the game service at URL (http://HOST:PORT or https://...; default: the ServiceUrl setting, else the "
       "local one in the data folder)",
       [](Options& o, const std::string& v, std::string& e) {
         // Parsed only to check it; the option keeps the text as it was typed. The two game
         // service options below that take a fault and an account do the same.
         if (parseServiceUrl(v)) {
           o.service = v;
           return true;
         }
         e = "--service needs http://HOST:PORT or https://HOST:PORT, got '" + v + "'";
         return false;
       }},
      {"--game-service-fault", "MODE",
       "make the local game service fail: offline, timeout, internal, auth or slow (default: the "
       "\"GameServiceFault\" preference, else none)",
       [](Options& o, const std::string& v, std::string& e) {
         if (parseGsFault(v)) {
           o.gameServiceFault = v;
           return true;
         }
         e = "--game-service-fault must be none, offline, timeout, internal, auth or slow, got '" + v + "'";
         return false;
       }},
      {"--game-service-account", "NAME,EMAIL",
       "sign in to the local game service as this account (made when missing) without the account chooser",
       [](Options& o, const std::string& v, std::string& e) {
         std::string name, email, why;
         if (parseGsAccount(v, name, email, why)) {
           o.gameServiceAccount = v;
           return true;
         }
         // The parser's own reason is added to the message, so the user learns which part of the
         // account text was wrong.
         e = "--game-service-account needs NAME,EMAIL: " + why;
         return false;
       }},
      {"--game-service-view", "VIEW",
       "open a screen of the local game service at start: chooser, achievements or leaderboard:ID",
       [](Options& o, const std::string& v, std::string& e) {
         if (!v.empty() && isGsStartView(v)) {
           o.gameServiceView = v;
           return true;
         }
         e = "--game-service-view must be chooser, achievements or leaderboard:ID, got '" + v + "'";
         return false;
       }},
      {"--fps-cap", "N", "hold at most N frames per second (0: uncapped; default: the display's rate without vsync)",
       [](Options& o, const std::string& v, std::string& e) {
         long n = 0;
         // toLong fills a long while the field is an int; the upper bound of 1000 keeps the cast
         // from losing anything. The other options that read into a temporary long rely on their
         // bounds in the same way.
         if (toLong(v, 0, 1000, n)) {
           o.fpsCap = static_cast<int>(n);
           return true;
         }
         e = "--fps-cap needs frames per second from 0 to 1000, got '" + v + "'";
         return false;
       }},
      {"--render-scale", "N|auto",
       "draw the 3D view at N% of the window's pixels (50 to 100) and scale it up, the UI at full resolution; auto: "
       "lower it while frames miss their time (default: the setting, automatic)",
       [](Options& o, const std::string& v, std::string& e) {
         // The parser covers both forms, a percentage and "auto", and its result is stored instead
         // of the text.
         if (auto s = parseRenderScale(v)) {
           o.renderScale = *s;
           return true;
         }
         e = "--render-scale needs a percentage from 50 to 100 or 'auto', got '" + v + "'";
         return false;
       }},
      {"--stats", nullptr, "print frame statistics when the program ends",
       [](Options& o, const std::string&, std::string&) { return o.stats = true; }},
      {"--dev-tools", nullptr,
       "show the main menu's developer buttons (level, lives and coins up and down) and turn on the development keys",
       [](Options& o, const std::string&, std::string&) { return o.devTools = true; }},
      {"--check-content", nullptr, "check every scene and template against what the game expects, then exit",
       [](Options& o, const std::string&, std::string&) { return o.checkContent = true; }},
      {"--autoplay", "N", "let the autopilot play N rounds",
       [](Options& o, const std::string& v, std::string& e) {
         // Starts at 1, unlike --frames: zero rounds is an error.
         if (toLong(v, 1, 100000, o.autoplay)) return true;
         e = "--autoplay needs a number of rounds from 1, got '" + v + "'";
         return false;
       }},
      {"--human", nullptr, "autopilot: play like a person at a keyboard (8 directions, 0.2 s reaction)",
       [](Options& o, const std::string&, std::string&) { return o.human = true; }},
      {"--level", "L", "autopilot: player level to play at",
       [](Options& o, const std::string& v, std::string& e) {
         long l = 0;
         if (toLong(v, 1, 1000, l)) {
           o.level = static_cast<int>(l);
           return true;
         }
         e = "--level needs a level from 1, got '" + v + "'";
         return false;
       }},
      {"--difficulty", "D", "autopilot: difficulty to play at (1 to 4)",
       [](Options& o, const std::string& v, std::string& e) {
         float d = 0;
         // Fractions such as 2.5 are allowed here, while the course command takes whole
         // difficulties only. "nan" cannot slip past the comparison because toFloat has already
         // refused it.
         if (toFloat(v, d) && d >= 1 && d <= 4) {
           o.difficulty = d;
           return true;
         }
         e = "--difficulty needs a number from 1 to 4, got '" + v + "'";
         return false;
       }},
      {"--replay", "FILE", "play a recorded round (replays/ in the data folder) and check its outcome",
       [](Options& o, const std::string& v, std::string& e) {
         // Only an empty name is refused here; whether the file exists is not checked at this
         // point. --watch works the same way.
         if (!v.empty()) {
           o.replay = v;
           return true;
         }
         e = "--replay needs a file";
         return false;
       }},
      {"--watch", "FILE", "watch a recorded round in the game (Space pauses, F fast-forwards, Escape stops)",
       [](Options& o, const std::string& v, std::string& e) {
         if (!v.empty()) {
           o.watch = v;
           return true;
         }
         e = "--watch needs a file";
         return false;
       }},
      {"--frame-rate", "N", "headless and autopilot: frames per second of game time (default 60)",
       [](Options& o, const std::string& v, std::string& e) {
         long n = 0;
         // The bounds keep one frame of game time between 100 ms (at 10) and 1 ms (at 1000).
         if (toLong(v, 10, 1000, n)) {
           o.frameRate = static_cast<int>(n);
           return true;
         }
         e = "--frame-rate needs a number of frames per second from 10 to 1000, got '" + v + "'";
         return false;
       }},
      {"--log", "LEVEL", "log level: debug, info, warning or error",
       [](Options& o, const std::string& v, std::string& e) {
         if (v == "debug" || v == "info" || v == "warning" || v == "error") {
           o.logLevel = v;
           return true;
         }
         e = "--log must be debug, info, warning or error, got '" + v + "'";
         return false;
       }},
  };
  return d;
}
}  // namespace

// Tells a forgotten value from a real one, here and in the course command. "-" alone and empty
// text count as values, "-x" and "--x" as options.
bool looksLikeOption(const std::string& v) {
  if (v.size() < 2 || v[0] != '-') return false;
  // "-3" and "-.5" are (out of range) numbers, not options.
  return !(v[1] >= '0' && v[1] <= '9') && v[1] != '.';
}

// Reads the arguments from left to right, so an option given twice keeps its last value. --help
// only sets a flag and does not end the parse: a bad option after it is still an error.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    bool inlineValue = false;
    // Splits at the first '=' only, so `--data-dir=a=b` gives the value "a=b". The value must be
    // taken before a is cut down to the name.
    if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inlineValue = true;
    }
    const OptionDef* def = nullptr;
    // Names must match in full; a shortened option is unknown.
    for (auto& d : defs())
      if (a == d.name) def = &d;
    if (!def) {
      error = "unknown option '" + args[i] + "'";
      return std::nullopt;
    }
    if (def->arg && !inlineValue) {
      if (i + 1 >= args.size()) {
        error = std::string(def->name) + " needs a value (" + def->arg + ")";
        return std::nullopt;
      }
      // A missing value must not swallow the option after it (`--data-dir --headless`).
      // A value that really starts with a dash can still be given as `--opt=-value`.
      if (looksLikeOption(args[i + 1])) {
        error = std::string(def->name) + " needs a value (" + def->arg + "), got the option '" + args[i + 1] + "'";
        return std::nullopt;
      }
      // Moves i past the value, or the next turn of the loop would read it as an option.
      value = args[++i];
    } else if (!def->arg && inlineValue) {
      // inlineValue is tested and not the value, so `--headless=` is refused just like
      // `--headless=1`.
      error = std::string(def->name) + " takes no value";
      return std::nullopt;
    }
    // The partly filled options are dropped here, and error already holds the message from apply.
    if (!def->apply(o, value, error)) return std::nullopt;
  }
  return o;
}

std::string helpText() {
  std::string s =
      "Usage: kelvora [options]\n"
      "       kelvora save dump|write|check ...   inspect or write a save file\n"
      "       kelvora course --level L --experience X --difficulty D [--json]   grow a course and describe it\n"
      "       kelvora previews [--out DIR] [--size N]   draw the shop's skin and effect pictures\n\n"
      "Options:\n";
  for (auto& d : defs()) {
    std::string left = std::string("  ") + d.name + (d.arg ? std::string(" ") + d.arg : "");
    // Pads the left column to 26 characters, but only when it is shorter: "  --frames N" has 12
    // and is filled up, while "  --game-service-account NAME,EMAIL" has 35 and would lose its end
    // if it were resized. Its help text simply starts further right.
    if (left.size() < 26) left.resize(26, ' ');
    s += left + " " + d.help + "\n";
  }
  s += "\nNumbers are plain decimal. A value that starts with '-' is given as --option=VALUE.\n";
  return s;
}

}  // namespace kv::app
