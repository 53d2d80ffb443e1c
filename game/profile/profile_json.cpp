#include "game/profile/profile_json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kv {

using Json = nlohmann::ordered_json;

namespace {

const char* kKinds[] = {"Unspecified", "Utc", "Local", "LocalAmbiguous"};

Json dateJson(const DateTime& d) {
  Json j;
  j["ticks"] = d.ticks;
  j["kind"] = kKinds[d.kind & 3];
  return j;
}

// The shortest text that reads back as the same float; non-finite values as names.
Json floatJson(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

Json tableJson(const std::map<std::string, int32_t>& t) {
  Json j = Json::object();
  for (const auto& [k, v] : t) j[k] = v;
  return j;
}

struct Failure {
  std::string message;
};

class Reader {
 public:
  PlayerData player(const nlohmann::json& j) {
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
    p.statItems = table(j, "statItems");
    p.social = table(j, "social");
    for (const auto& [path, e] : array(j, "rewards", "")) {
      object(e, "RewardObject", path, {"id", "score", "active"});
      RewardObject r;
      r.id = i32(e, "id", path);
      r.score = i32(e, "score", path);
      r.active = i32(e, "active", path);
      p.rewards.push_back(r);
    }
    const auto& w = j.at("weekChallenge");
    if (!w.is_null()) p.weekChallenge = week(w);
    return p;
  }

 private:
  [[noreturn]] static void fail(const std::string& path, const std::string& m) {
    throw Failure{(path.empty() ? "" : path + ": ") + m};
  }
  static std::string at(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }

  static void object(const nlohmann::json& j, const char* cls, const std::string& path,
                     std::initializer_list<const char*> members) {
    if (!j.is_object()) fail(path, std::string("expected a ") + cls + " object");
    auto c = j.find("class");
    if (c == j.end() || !c->is_string() || *c != cls) fail(path, std::string("expected \"class\": \"") + cls + "\"");
    for (const char* m : members)
      if (!j.contains(m)) fail(path, std::string("missing member \"") + m + "\"");
    if (j.size() != members.size() + 1) {
      for (const auto& [k, v] : j.items()) {
        bool known = k == "class";
        for (const char* m : members) known = known || k == m;
        if (!known) fail(path, "unknown member \"" + k + "\"");
      }
    }
  }

  static int64_t integer(const nlohmann::json& j, const char* key, const std::string& path, int64_t lo, int64_t hi) {
    const auto& v = j.at(key);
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
  static float f32(const nlohmann::json& j, const char* key, const std::string& path) {
    const auto& v = j.at(key);
    if (v.is_number()) {
      double d = v.get<double>();
      if (std::fabs(d) > std::numeric_limits<float>::max())
        fail(at(path, key), "out of the range of a float");
      return static_cast<float>(d);
    }
    if (v == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (v == "Infinity") return std::numeric_limits<float>::infinity();
    if (v == "-Infinity") return -std::numeric_limits<float>::infinity();
    fail(at(path, key), "expected a number");
  }
  static DateTime date(const nlohmann::json& j, const char* key, const std::string& path) {
    const auto& v = j.at(key);
    std::string p = at(path, key);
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
  static std::vector<std::pair<std::string, const nlohmann::json&>> array(const nlohmann::json& j, const char* key,
                                                                          const std::string& path) {
    const auto& v = j.at(key);
    if (!v.is_array()) fail(at(path, key), "expected an array");
    std::vector<std::pair<std::string, const nlohmann::json&>> out;
    for (size_t i = 0; i < v.size(); ++i) out.emplace_back(at(path, key) + "[" + std::to_string(i) + "]", v[i]);
    return out;
  }
  static std::map<std::string, int32_t> table(const nlohmann::json& j, const char* key) {
    const auto& v = j.at(key);
    if (!v.is_object()) fail(key, "expected an object of integers");
    std::map<std::string, int32_t> t;
    for (const auto& [k, x] : v.items()) t[k] = i32(v, k.c_str(), key);
    return t;
  }
  ChallengeObject week(const nlohmann::json& w) {
    object(w, "ChallengeObject", "weekChallenge", {"week", "endDate", "stars", "rewardExperience", "rewardCoins"});
    ChallengeObject c;
    auto days = array(w, "week", "weekChallenge");
    if (days.size() != 7) fail("weekChallenge.week", "expected 7 days");
    for (size_t d = 0; d < 7; ++d) {
      const auto& [path, dj] = days[d];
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
  j["statItems"] = tableJson(p.statItems);
  j["social"] = tableJson(p.social);
  Json rewards = Json::array();
  for (const auto& r : p.rewards)
    rewards.push_back({{"class", "RewardObject"}, {"id", r.id}, {"score", r.score}, {"active", r.active}});
  j["rewards"] = std::move(rewards);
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
