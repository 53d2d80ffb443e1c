/*
 * Turns a PlayerData into ordered JSON and reads such JSON back. Writing goes through
 * profileToJson, which lists the members by hand and hands floats, dates and the two statistic
 * tables to small helpers. Reading goes through Reader, which checks an object's class and member
 * set before it fetches the values and throws a Failure at the first mismatch; profileFromJson
 * turns that into an error text. Both directions share kKinds, nearestFloat and the names from
 * nrbf::primName, so a change to the form must be made on both sides together.
 */
#include "game/profile/profile_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/core/float_text.h"

namespace kv {

using Json = nlohmann::ordered_json;

namespace {

// The position is the kind number: dateJson indexes the table with it and Reader::date stores the
// index it matched. Reordering the names would change what existing JSON means.
const char* kKinds[] = {"Unspecified", "Utc", "Local", "LocalAmbiguous"};

Json dateJson(const DateTime& d) {
  Json j;
  j["ticks"] = d.ticks;
  // The mask keeps the index inside the four entries whatever the byte holds; a kind of 5, for
  // instance, is written as "Utc".
  j["kind"] = kKinds[d.kind & 3];
  return j;
}

// The bit patterns written as plain "NaN", which the Reader turns back into quiet_NaN(). A NaN
// that differs in any bit, such as 0xffc00000 with the sign set, is written with its bits so that
// it survives the round trip.
constexpr uint32_t kQuietNaN = 0x7fc00000u;
constexpr uint64_t kQuietNaN64 = 0x7ff8000000000000ull;

// The float nearest to `d`, as a float literal in C# reads; none past the float range
// (what rounds to infinity).
std::optional<float> nearestFloat(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Half a unit in the last place above the largest float: below it, values round down.
  constexpr double kEdge = kMax + 0x1p103;
  // The edge itself is a tie, and ties go to the even neighbour, which here is infinity, hence >=
  // and not >. NaN needs its own test because it compares false with everything and would slip
  // through to the cast.
  if (std::isnan(d) || std::fabs(d) >= kEdge) return std::nullopt;
  // Between the largest float and the edge the result is set by hand rather than left to the cast.
  // This range is used: 3.4028235e38, the short text of the largest float, is as a double slightly
  // above kMax and must still read as kMax.
  if (std::fabs(d) > kMax) return static_cast<float>(d > 0 ? kMax : -kMax);
  return static_cast<float>(d);
}

// Zero padding gives the text a fixed length of 6 + digits, which Reader::nanBits relies on. With
// 16 digits it takes 23 bytes including the terminator, so it fits the buffer.
std::string hexBits(uint64_t b, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "NaN:0x%0*llx", digits, static_cast<unsigned long long>(b));
  return buf;
}

// The shortest text that reads back as the same float, checked, or the float's exact
// value; non-finite values as names, a NaN other than the usual one with its bits.
Json floatJson(float f) {
  if (std::isnan(f)) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b == kQuietNaN ? Json("NaN") : Json(hexBits(b, 8));
  }
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // Parsing the short text as a double makes the JSON show 0.1 for 0.1f, where widening the float
  // directly would show 0.10000000149011612.
  double shortest = std::strtod(shortestFloatText(f).c_str(), nullptr);
  // The check uses the same conversion as Reader::f32, so what passes here reads back to the same
  // float. Comparing bytes instead of values also tells -0.0 from 0.0.
  auto back = nearestFloat(shortest);
  if (back && std::memcmp(&*back, &f, 4) == 0) return shortest;
  // Widening a float to double is exact, so this longer number also reads back as the same float.
  return static_cast<double>(f);
}

// Finite values go in unchanged. NaN and the infinities become strings because JSON has no numbers
// for them and the library would dump them as null.
Json doubleJson(double d) {
  if (std::isnan(d)) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b == kQuietNaN64 ? Json("NaN") : Json(hexBits(b, 16));
  }
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  return d;
}

using nrbf::Prim;

// Kinds a kept statistic may have, by their names in the JSON.
constexpr Prim kKeptKinds[] = {Prim::Boolean, Prim::Byte,   Prim::Char,     Prim::Decimal, Prim::Double,
                               Prim::Int16,   Prim::Int32,  Prim::Int64,    Prim::SByte,   Prim::Single,
                               Prim::TimeSpan, Prim::DateTime, Prim::UInt16, Prim::UInt32, Prim::UInt64};

// A kept value: a text as a JSON string, a null as null, a primitive as {"Kind": value}.
Json storedJson(const StoredValue& v) {
  // Null and text return bare, without the {"Kind": value} wrapper; Reader::table tells them apart
  // by their JSON type alone.
  switch (v.kind) {
    case Prim::Null: return nullptr;
    case Prim::String: return v.text;
    default: break;
  }
  Json value;
  switch (v.kind) {
    case Prim::Boolean: value = v.bits != 0; break;
    case Prim::Char: case Prim::Decimal: value = v.kind == Prim::Char ? v.textForm() : v.text; break;
    case Prim::Single: {
      float f;
      // A Single occupies the low 32 bits; Reader::stored puts it there the same way.
      uint32_t b = static_cast<uint32_t>(v.bits);
      std::memcpy(&f, &b, 4);
      value = floatJson(f);
      break;
    }
    case Prim::Double: {
      double d;
      std::memcpy(&d, &v.bits, 8);
      value = doubleJson(d);
      break;
    }
    case Prim::DateTime: value = dateJson(DateTime::fromRaw(v.bits)); break;
    // The bits hold a narrow signed value without sign extension, so the cast to its own width
    // brings the sign back: 0xfe becomes -2. Left unsigned it would be written as 254, which the
    // Reader refuses for an SByte.
    case Prim::SByte: value = static_cast<int8_t>(v.bits); break;
    case Prim::Int16: value = static_cast<int16_t>(v.bits); break;
    case Prim::Int32: value = static_cast<int32_t>(v.bits); break;
    case Prim::Int64: case Prim::TimeSpan: value = static_cast<int64_t>(v.bits); break;
    default: value = v.bits; break;  // the unsigned kinds
  }
  Json j = Json::object();
  j[nrbf::primName(v.kind)] = std::move(value);
  return j;
}

// Merges two maps, both sorted by key, into one object. ordered_json keeps insertion order, so the
// keys come out sorted across both: a and c from the integers with b from the others give a, b, c.
Json tableJson(const std::map<std::string, int32_t>& t, const std::map<std::string, StoredValue>& others) {
  Json j = Json::object();
  auto a = t.begin();
  auto b = others.begin();
  while (a != t.end() || b != others.end()) {
    // The end test on b comes first so that b->first is not read past the end. On equal keys the
    // entry of `others` is written first and the integer then replaces its value, so the integer
    // wins.
    if (b == others.end() || (a != t.end() && a->first < b->first)) {
      j[a->first] = a->second;
      ++a;
    } else {
      j[b->first] = storedJson(b->second);
      ++b;
    }
  }
  return j;
}

// Thrown by Reader::fail and caught in profileFromJson. The message already contains the member's
// path.
struct Failure {
  std::string message;
};

// Holds no state: the helpers are static and take the path of the enclosing object, which grows on
// the way down to something like "rewards[0].id". Since a failed check throws, a partly filled
// PlayerData never leaves player().
class Reader {
 public:
  PlayerData player(const nlohmann::json& j) {
    // Must run before the reads below, which assume that their keys exist. The list has to match
    // what profileToJson writes: a member added only there would be refused here as unknown.
    object(j, "PlayerData", "",
           {"cloudLastSavedDate", "playerName", "lastMail", "mail", "password", "experience", "level", "livesNumber",
            "livesRefillTime", "stars", "coins", "boosterJump", "boosterSpeed", "boosterShield", "roundsWithoutGift",
            "roundsWining", "roundsLosing", "difficulty", "shopElements", "skills", "statItems", "social", "rewards",
            "weekChallenge"});
    PlayerData p;
    p.cloudLastSavedDate = i64(j, "cloudLastSavedDate", "");
    p.playerName = str(j, "playerName", "");
    p.lastMail = str(j, "lastMail", "");
    p.mail = str(j, "mail", "");
    p.password = str(j, "password", "");
    p.experience = i64(j, "experience", "");
    p.level = i32(j, "level", "");
    p.livesNumber = i32(j, "livesNumber", "");
    p.livesRefillTime = i64(j, "livesRefillTime", "");
    p.stars = i32(j, "stars", "");
    p.coins = i32(j, "coins", "");
    p.boosterJump = i32(j, "boosterJump", "");
    p.boosterSpeed = i32(j, "boosterSpeed", "");
    p.boosterShield = i32(j, "boosterShield", "");
    p.roundsWithoutGift = i32(j, "roundsWithoutGift", "");
    p.roundsWining = i32(j, "roundsWining", "");
    p.roundsLosing = i32(j, "roundsLosing", "");
    p.difficulty = i32(j, "difficulty", "");
    // The loop below appends, so the list is emptied first and ends up with just the JSON's
    // elements, whatever a default PlayerData starts with.
    p.shopElements.clear();
    for (const auto& [path, e] : array(j, "shopElements", "")) {
      object(e, "ShopElementData", path, {"id", "groupId", "selected"});
      p.shopElements.emplace_back(str(e, "id", path), str(e, "groupId", path), boolean(e, "selected", path));
    }
    for (const auto& [path, e] : array(j, "skills", "")) {
      object(e, "Skill", path, {"id", "level", "price", "description", "value"});
      Skill s;
      s.id = i32(e, "id", path);
      s.level = i32(e, "level", path);
      s.price = i32(e, "price", path);
      s.description = str(e, "description", path);
      s.value = f32(e, "value", path);
      p.skills.push_back(std::move(s));
    }
    table(j, "statItems", p.statItems, p.otherStatItems);
    table(j, "social", p.social, p.otherSocial);
    for (const auto& [path, e] : array(j, "rewards", "")) {
      object(e, "RewardObject", path, {"id", "score", "active"});
      RewardObject r;
      r.id = i32(e, "id", path);
      r.score = i32(e, "score", path);
      r.active = i32(e, "active", path);
      p.rewards.push_back(r);
    }
    // The key must be present even without a challenge; null is the written form of an empty
    // optional and leaves p.weekChallenge unset.
    const auto& w = j.at("weekChallenge");
    if (!w.is_null()) p.weekChallenge = week(w);
    return p;
  }

 private:
  // Being noreturn lets integer, f32, f64 and date end in a call to it without a return value. An
  // empty path, meaning the root object, adds no prefix.
  [[noreturn]] static void fail(const std::string& path, const std::string& m) {
    throw Failure{(path.empty() ? "" : path + ": ") + m};
  }
  static std::string at(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }

  // Demands exactly the given members plus "class". `members` must neither repeat a name nor list
  // "class" itself, or the size comparison below no longer holds.
  static void object(const nlohmann::json& j, const char* cls, const std::string& path,
                     std::initializer_list<const char*> members) {
    if (!j.is_object()) fail(path, std::string("expected a ") + cls + " object");
    auto c = j.find("class");
    if (c == j.end() || !c->is_string() || *c != cls) fail(path, std::string("expected \"class\": \"") + cls + "\"");
    for (const char* m : members)
      if (!j.contains(m)) fail(path, std::string("missing member \"") + m + "\"");
    // All expected members are known to be present here and keys are unique, so a different size
    // means that something extra is there. The loop only serves to find its name for the message.
    if (j.size() != members.size() + 1) {
      for (const auto& [k, v] : j.items()) {
        bool known = k == "class";
        for (const char* m : members) known = known || k == m;
        if (!known) fail(path, "unknown member \"" + k + "\"");
      }
    }
  }

  // Accepts whole numbers only: 5.0 is stored as a floating-point number and is refused. The
  // unsigned branch does not look at `lo`, which works because the callers pass a `lo` of 0 or
  // less.
  static int64_t integer(const nlohmann::json& j, const char* key, const std::string& path, int64_t lo, int64_t hi) {
    const auto& v = j.at(key);
    // The parser stores non-negative integers as unsigned. Comparing before converting keeps
    // 18446744073709551615 from turning into -1 and passing as in range.
    if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(hi)) return v.get<int64_t>();
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() >= lo && v.get<int64_t>() <= hi)
      return v.get<int64_t>();
    fail(at(path, key), "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
  }
  static int32_t i32(const nlohmann::json& j, const char* key, const std::string& path) {
    return static_cast<int32_t>(integer(j, key, path, INT32_MIN, INT32_MAX));
  }
  static int64_t i64(const nlohmann::json& j, const char* key, const std::string& path) {
    return integer(j, key, path, INT64_MIN, INT64_MAX);
  }
  static std::string str(const nlohmann::json& j, const char* key, const std::string& path) {
    const auto& v = j.at(key);
    if (!v.is_string()) fail(at(path, key), "expected a string");
    return v.get<std::string>();
  }
  static bool boolean(const nlohmann::json& j, const char* key, const std::string& path) {
    const auto& v = j.at(key);
    if (!v.is_boolean()) fail(at(path, key), "expected true or false");
    return v.get<bool>();
  }
  // "NaN:0x7fc00001" -> its bits, when it is a NaN of that width.
  static std::optional<uint64_t> nanBits(const nlohmann::json& v, int digits) {
    // Checks only the form of the text. Whether the bits are a NaN is left to f32 and f64, so
    // "NaN:0x3f800000", which is 1.0f, ends in their error.
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() != 6 + static_cast<size_t>(digits) || s.compare(0, 6, "NaN:0x") != 0) return std::nullopt;
    uint64_t b = 0;
    auto r = std::from_chars(s.data() + 6, s.data() + s.size(), b, 16);
    // from_chars stops at the first character that is not a hex digit, so stopping before the end
    // means a malformed text. Overflow cannot occur, as at most 16 digits get this far.
    if (r.ptr != s.data() + s.size()) return std::nullopt;
    return b;
  }
  static float f32(const nlohmann::json& j, const char* key, const std::string& path) {
    const auto& v = j.at(key);
    if (v.is_number()) {
      // Rounds to the nearest float, so 0.1 gives 0.1f again, while 1e39 is refused rather than
      // becoming infinity.
      auto f = nearestFloat(v.get<double>());
      if (!f) fail(at(path, key), "out of the range of a float");
      return *f;
    }
    // Comparing with a text is false for JSON of another type, so objects, arrays, booleans and
    // null fall through to the error at the end.
    if (v == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (v == "Infinity") return std::numeric_limits<float>::infinity();
    if (v == "-Infinity") return -std::numeric_limits<float>::infinity();
    if (auto b = nanBits(v, 8)) {
      uint32_t bits = static_cast<uint32_t>(*b);
      float f;
      std::memcpy(&f, &bits, 4);
      if (std::isnan(f)) return f;
    }
    fail(at(path, key), "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
  }
  static double f64(const nlohmann::json& j, const char* key, const std::string& path) {
    const auto& v = j.at(key);
    if (v.is_number()) return v.get<double>();
    if (v == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (v == "Infinity") return std::numeric_limits<double>::infinity();
    if (v == "-Infinity") return -std::numeric_limits<double>::infinity();
    if (auto b = nanBits(v, 16)) {
      double d;
      std::memcpy(&d, &*b, 8);
      if (std::isnan(d)) return d;
    }
    fail(at(path, key), "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
  }
  static DateTime date(const nlohmann::json& j, const char* key, const std::string& path) {
    const auto& v = j.at(key);
    std::string p = at(path, key);
    // Dates carry no "class", so object() cannot check them. A size of 2 with both names present
    // leaves no room for a third member.
    if (!v.is_object() || v.size() != 2 || !v.contains("ticks") || !v.contains("kind"))
      fail(p, "expected {\"ticks\": ..., \"kind\": ...}");
    DateTime d;
    d.ticks = integer(v, "ticks", p, 0, DateTime::kMaxTicks);
    const auto& k = v.at("kind");
    for (uint8_t i = 0; i < 4; ++i)
      if (k == kKinds[i]) {
        d.kind = i;
        return d;
      }
    fail(p + ".kind", "expected Unspecified, Utc, Local or LocalAmbiguous");
  }
  // Pairs the elements with their paths, such as "weekChallenge.week[2]", for use in messages. The
  // elements are references into `j`, not copies, so `j` must outlive the result.
  static std::vector<std::pair<std::string, const nlohmann::json&>> array(const nlohmann::json& j, const char* key,
                                                                          const std::string& path) {
    const auto& v = j.at(key);
    if (!v.is_array()) fail(at(path, key), "expected an array");
    std::vector<std::pair<std::string, const nlohmann::json&>> out;
    for (size_t i = 0; i < v.size(); ++i) out.emplace_back(at(path, key) + "[" + std::to_string(i) + "]", v[i]);
    return out;
  }
  // Splits one JSON object into the two maps that tableJson merges: Int32 values go to `ints`, the
  // rest to `others`. The tables sit at the top level, so `key` alone serves as the path.
  static void table(const nlohmann::json& j, const char* key, std::map<std::string, int32_t>& ints,
                    std::map<std::string, StoredValue>& others) {
    const auto& v = j.at(key);
    if (!v.is_object()) fail(key, "expected an object of integers");
    for (const auto& [k, x] : v.items()) {
      if (x.is_number_integer()) {
        // Looks the value up again by key to get the range check. A bare integer beyond 32 bits is
        // therefore an error, not an Int64; that has to be written as {"Int64": ...}.
        ints[k] = i32(v, k.c_str(), key);
        continue;
      }
      StoredValue sv;
      std::string p = at(key, k.c_str());
      if (x.is_string()) {
        sv.kind = Prim::String;
        sv.text = x.get<std::string>();
      } else if (!x.is_null()) {
        if (!x.is_object() || x.size() != 1) fail(p, "expected an integer, a text, null or {\"Kind\": value}");
        const std::string& kind = x.begin().key();
        bool known = false;
        // The comma expression records the kind at the moment its name matches. `known ||` then
        // skips the remaining kinds, so the match is not overwritten.
        for (Prim k : kKeptKinds) known = known || (kind == nrbf::primName(k) && (sv.kind = k, true));
        if (!known) fail(p, "unknown kind \"" + kind + "\"");
        sv = stored(x, sv.kind, p);
        if (sv.kind == Prim::Int32) {  // the usual kind, however it was written
          // stored() kept the 32-bit pattern without sign extension, so 0xfffffffe becomes -2
          // again.
          ints[k] = static_cast<int32_t>(static_cast<uint32_t>(sv.bits));
          continue;
        }
      }
      others[k] = std::move(sv);
    }
  }
  // The reverse of storedJson: packs the value into `bits`, or into `text` for a Decimal. `name`
  // is the single key of `x`, so `x` can be passed to the ordinary member readers, and a message
  // gets the kind's name at the end of its path.
  static StoredValue stored(const nlohmann::json& x, Prim kind, const std::string& path) {
    StoredValue sv;
    sv.kind = kind;
    const char* name = nrbf::primName(kind);
    const auto& v = x.at(name);
    // A negative number comes out sign-extended to 64 bits. The narrow signed kinds below cut it
    // to their width: -2 as an SByte is stored as 0xfe.
    auto in = [&](int64_t lo, int64_t hi) { return static_cast<uint64_t>(integer(x, name, path, lo, hi)); };
    switch (kind) {
      case Prim::Boolean:
        sv.bits = boolean(x, name, path);
        break;
      case Prim::Char: {
        std::string s = str(x, name, path);
        // Validity is checked first because the decoding below trusts the lead byte for the length
        // and does not look at the marker bits of the bytes that follow.
        if (!nrbf::validUtf8(s) || s.empty()) fail(at(path, name), "expected one character");
        unsigned char c0 = static_cast<unsigned char>(s[0]);
        size_t n = c0 < 0x80 ? 1 : c0 < 0xe0 ? 2 : c0 < 0xf0 ? 3 : 4;
        // A longer text holds more than one character. For "é", the bytes c3 a9, n is 2 and the
        // code point becomes (3 << 6) | 0x29 = 0xe9.
        if (s.size() != n) fail(at(path, name), "expected one character");
        uint32_t cp = n == 1 ? c0 : n == 2 ? c0 & 0x1f : n == 3 ? c0 & 0x0f : c0 & 0x07;
        for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
        sv.bits = cp;
        break;
      }
      case Prim::Decimal:
        sv.text = str(x, name, path);
        break;
      case Prim::Single: {
        float f = f32(x, name, path);
        uint32_t b;
        std::memcpy(&b, &f, 4);
        sv.bits = b;
        break;
      }
      case Prim::Double: {
        double d = f64(x, name, path);
        std::memcpy(&sv.bits, &d, 8);
        break;
      }
      case Prim::DateTime: sv.bits = date(x, name, path).toRaw(); break;
      case Prim::Byte: sv.bits = in(0, UINT8_MAX); break;
      case Prim::SByte: sv.bits = static_cast<uint8_t>(in(INT8_MIN, INT8_MAX)); break;
      case Prim::Int16: sv.bits = static_cast<uint16_t>(in(INT16_MIN, INT16_MAX)); break;
      case Prim::UInt16: sv.bits = in(0, UINT16_MAX); break;
      case Prim::Int32: sv.bits = static_cast<uint32_t>(in(INT32_MIN, INT32_MAX)); break;
      case Prim::UInt32: sv.bits = in(0, UINT32_MAX); break;
      case Prim::Int64: case Prim::TimeSpan: sv.bits = in(INT64_MIN, INT64_MAX); break;
      case Prim::UInt64:
        // The upper half of this range lies beyond the int64_t bounds of integer(), so the check
        // is made here. A non-negative number stored as signed, as JSON built in code may have, is
        // accepted too.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
          fail(at(path, name), "expected an integer from 0 to 18446744073709551615");
        sv.bits = v.get<uint64_t>();
        break;
      // A kind added to kKeptKinds needs a case here, and one in storedJson unless its bits can be
      // written as an unsigned number.
      default: fail(path, "unknown kind");
    }
    return sv;
  }
  ChallengeObject week(const nlohmann::json& w) {
    object(w, "ChallengeObject", "weekChallenge", {"week", "endDate", "stars", "rewardExperience", "rewardCoins"});
    ChallengeObject c;
    auto days = array(w, "week", "weekChallenge");
    // The count is checked before the loop because days[d] is indexed without a bounds check; the
    // three challenges of a day are handled likewise.
    if (days.size() != 7) fail("weekChallenge.week", "expected 7 days");
    for (size_t d = 0; d < 7; ++d) {
      const auto& [path, dj] = days[d];
      // The plus sign is how .NET writes the name of a nested class; profileToJson writes the same
      // names.
      object(dj, "ChallengeObject+Day", path, {"challenges", "completed", "gone", "date"});
      auto cs = array(dj, "challenges", path);
      if (cs.size() != 3) fail(path + ".challenges", "expected 3 challenges");
      for (size_t i = 0; i < 3; ++i) {
        const auto& [cpath, cj] = cs[i];
        object(cj, "ChallengeObject+Day+Challenge", cpath, {"type", "goalValue", "currentValue"});
        auto& ch = c.week[d].challenges[i];
        ch.type = str(cj, "type", cpath);
        ch.goalValue = i32(cj, "goalValue", cpath);
        ch.currentValue = i32(cj, "currentValue", cpath);
      }
      c.week[d].completed = boolean(dj, "completed", path);
      c.week[d].gone = boolean(dj, "gone", path);
      c.week[d].date = date(dj, "date", path);
    }
    c.endDate = date(w, "endDate", "weekChallenge");
    c.stars = i32(w, "stars", "weekChallenge");
    c.rewardExperience = i32(w, "rewardExperience", "weekChallenge");
    c.rewardCoins = i32(w, "rewardCoins", "weekChallenge");
    return c;
  }
};

}  // namespace

// Members appear in the output in the order they are assigned here. Reader::player does not depend
// on that order, only on the names and types.
Json profileToJson(const PlayerData& p) {
  Json j;
  j["class"] = "PlayerData";
  j["cloudLastSavedDate"] = p.cloudLastSavedDate;
  j["playerName"] = p.playerName;
  j["lastMail"] = p.lastMail;
  j["mail"] = p.mail;
  j["password"] = p.password;
  j["experience"] = p.experience;
  j["level"] = p.level;
  j["livesNumber"] = p.livesNumber;
  j["livesRefillTime"] = p.livesRefillTime;
  j["stars"] = p.stars;
  j["coins"] = p.coins;
  j["boosterJump"] = p.boosterJump;
  j["boosterSpeed"] = p.boosterSpeed;
  j["boosterShield"] = p.boosterShield;
  j["roundsWithoutGift"] = p.roundsWithoutGift;
  j["roundsWining"] = p.roundsWining;
  j["roundsLosing"] = p.roundsLosing;
  j["difficulty"] = p.difficulty;
  // Starting from an explicit array makes an empty list come out as []. A default Json would stay
  // null, which Reader::array refuses.
  Json shop = Json::array();
  for (const auto& e : p.shopElements)
    shop.push_back({{"class", "ShopElementData"}, {"id", e.id}, {"groupId", e.groupId}, {"selected", e.selected}});
  j["shopElements"] = std::move(shop);
  Json skills = Json::array();
  for (const auto& s : p.skills)
    skills.push_back({{"class", "Skill"},
                      {"id", s.id},
                      {"level", s.level},
                      {"price", s.price},
                      {"description", s.description},
                      {"value", floatJson(s.value)}});
  j["skills"] = std::move(skills);
  j["statItems"] = tableJson(p.statItems, p.otherStatItems);
  j["social"] = tableJson(p.social, p.otherSocial);
  Json rewards = Json::array();
  for (const auto& r : p.rewards)
    rewards.push_back({{"class", "RewardObject"}, {"id", r.id}, {"score", r.score}, {"active", r.active}});
  j["rewards"] = std::move(rewards);
  // Returning early loses nothing only because weekChallenge is the last member; a new member has
  // to be assigned above this point.
  if (!p.weekChallenge) {
    j["weekChallenge"] = nullptr;
    return j;
  }
  const auto& w = *p.weekChallenge;
  Json days = Json::array();
  for (const auto& d : w.week) {
    Json cs = Json::array();
    for (const auto& c : d.challenges)
      cs.push_back({{"class", "ChallengeObject+Day+Challenge"},
                    {"type", c.type},
                    {"goalValue", c.goalValue},
                    {"currentValue", c.currentValue}});
    days.push_back({{"class", "ChallengeObject+Day"},
                    {"challenges", std::move(cs)},
                    {"completed", d.completed},
                    {"gone", d.gone},
                    {"date", dateJson(d.date)}});
  }
  j["weekChallenge"] = {{"class", "ChallengeObject"},
                        {"week", std::move(days)},
                        {"endDate", dateJson(w.endDate)},
                        {"stars", w.stars},
                        {"rewardExperience", w.rewardExperience},
                        {"rewardCoins", w.rewardCoins}};
  return j;
}

// Reading stops at the first problem, so `error` names one at a time; on success it is left
// untouched. Exceptions of the JSON library itself are caught as well and reported with their own
// text, without a member path from the Reader.
std::optional<PlayerData> profileFromJson(const nlohmann::json& j, std::string& error) {
  try {
    return Reader().player(j);
  } catch (const Failure& f) {
    error = f.message;
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
  }
  return std::nullopt;
}

}  // namespace kv
