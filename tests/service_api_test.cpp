// The service's HTTP rules through a real socket: who may do what (401, 403), limits
// (400, 413, 429), the saved-game conflict rule and leaderboards of several players.
#include <gtest/gtest.h>

#include "tests/service_support.h"

namespace kv::testing {
namespace {

using nlohmann::json;

// Starts a service of its own for each test, with two signed-up accounts, so no test sees
// another's saves, scores or limits. The order of the fields matters: svc is built first because
// both clients take its port, and it is destroyed last, after the clients. Tests move the
// service's time through svc.now.
class ServiceApiTest : public ::testing::Test {
 protected:
  InProcessService svc;
  ApiClient ann{svc.port()}, bob{svc.port()};
  std::string annId, bobId;
  // Signs both players up over HTTP, and signUp also opens a session: ann and bob can use
  // signed-in routes at once. These requests count in the metrics and stand in the log, so an
  // extra sign-up or sign-in here changes the exact counts that UnknownRoutesAndMethodsAnswerJson
  // expects.
  void SetUp() override {
    annId = ann.signUp("Ann", "ann@example.org");
    bobId = bob.signUp("Bob", "bob@example.org");
    ASSERT_FALSE(annId.empty());
    ASSERT_FALSE(bobId.empty());
  }
  // Builds the body of a save request. base is the version the writer last saw, 0 for a game never
  // stored; the bytes go as base64 because a JSON string cannot carry arbitrary bytes.
  static json put(int64_t base, const std::string& bytes) {
    return {{"baseVersion", base}, {"data", service::base64Encode(bytes)}};
  }
};

TEST_F(ServiceApiTest, SignInGivesATokenThatExpiresAndIsRevokedAtSignOut) {
  EXPECT_EQ(ann.send("GET", "/v1/me").body["name"], "Ann");
  ApiClient wrong(svc.port());
  EXPECT_EQ(wrong.send("POST", "/v1/sessions", json{{"email", "ann@example.org"}, {"password", "wrong one"}}).status, 401);
  EXPECT_EQ(wrong.send("POST", "/v1/sessions", json{{"email", "nobody@example.org"}, {"password", "whatever1"}}).status,
            401);
  // E-mails compare without case.
  EXPECT_EQ(wrong.send("POST", "/v1/sessions", json{{"email", "ANN@Example.org"}, {"password", "correct horse"}}).status,
            200);

  for (const char* token : {"", "garbage", "0000000000000000000000000000000000000000000000000000000000000000"}) {
    ApiClient c(svc.port());
    c.token = token;
    EXPECT_EQ(c.send("GET", "/v1/me").status, 401) << "token '" << token << "'";
    EXPECT_EQ(c.send("GET", "/v1/saves/game").status, 401);
  }
  // The LL matters: 31 days are 2,678,400,000 ms, more than a 32-bit int holds.
  svc.now += 31LL * 24 * 3600 * 1000;
  EXPECT_EQ(ann.send("GET", "/v1/me").status, 401) << "an expired token";
  // The clock goes back before Bob signs out. His session is as old as Ann's, so without this step
  // his DELETE would be refused as expired, and the 401 after it would prove nothing about
  // revoking.
  svc.now -= 31LL * 24 * 3600 * 1000;
  EXPECT_EQ(bob.send("DELETE", "/v1/sessions").status, 204);
  EXPECT_EQ(bob.send("GET", "/v1/me").status, 401) << "a revoked token";
}

TEST_F(ServiceApiTest, AnAccountReadsAndWritesOnlyItsOwnSaves) {
  ASSERT_EQ(ann.send("PUT", "/v1/saves/game_save_data", put(0, "ann's profile")).status, 200);
  // Bob's game of the same name is his own, empty one.
  auto b = bob.send("GET", "/v1/saves/game_save_data");
  // A game never written reads as version 0 with null data, and that 0 is the base its first write
  // has to name.
  EXPECT_EQ(b.body["version"], 0);
  EXPECT_TRUE(b.body["data"].is_null());

  // The owner can be named in the path or in the body, and both ways are tried. Ann's save stands
  // at version 1 and the foreign writes name base 1, so the 403 cannot be a version conflict in
  // disguise.
  EXPECT_EQ(bob.send("GET", "/v1/users/" + annId + "/saves/game_save_data").status, 403);
  EXPECT_EQ(bob.send("PUT", "/v1/users/" + annId + "/saves/game_save_data", put(1, "stolen")).status, 403);
  json foreign = put(1, "stolen");
  foreign["accountId"] = annId;
  EXPECT_EQ(bob.send("PUT", "/v1/saves/game_save_data", foreign).status, 403);
  // Naming one's own id is allowed. Base 0 is still accepted here, which also shows that the
  // refused write with Ann's id did not land in Bob's own game: that would have raised its version
  // and made this a 409.
  json ownId = put(0, "bob's");
  ownId["accountId"] = bobId;
  EXPECT_EQ(bob.send("PUT", "/v1/saves/game_save_data", ownId).status, 200);

  auto mine = ann.send("GET", "/v1/users/" + annId + "/saves/game_save_data");
  ASSERT_EQ(mine.status, 200);
  EXPECT_EQ(*service::base64Decode(mine.body["data"]), "ann's profile");
}

// A write is accepted when its base equals the stored version, and it raises that version by one.
// Here base 0 on version 0 gives 1, base 0 again is refused with 409, and base 1 gives 2.
TEST_F(ServiceApiTest, ACommitOnAnOldVersionIsRefusedAndTheStoredGameKept) {
  EXPECT_EQ(ann.send("PUT", "/v1/saves/g", put(0, "one")).body["version"], 1);
  auto stale = ann.send("PUT", "/v1/saves/g", put(0, "stale"));
  EXPECT_EQ(stale.status, 409);
  // The refusal carries the stored version, so a client learns which version it has to catch up
  // with.
  EXPECT_EQ(stale.body["version"], 1);
  // The explicit length 5 keeps the leading NUL; built from the bare literal, the string would end
  // before its first letter. The NUL and the 0xff byte, which is not valid UTF-8, show that saves
  // are kept as bytes and not as text.
  json full = put(1, std::string("\0two\xff", 5));
  full["description"] = "level 3";
  full["playedSeconds"] = 61.5;
  EXPECT_EQ(ann.send("PUT", "/v1/saves/g", full).body["version"], 2);
  auto got = ann.send("GET", "/v1/saves/g").body;
  EXPECT_EQ(*service::base64Decode(got["data"]), std::string("\0two\xff", 5));
  EXPECT_EQ(got["description"], "level 3");
  EXPECT_EQ(got["playedSeconds"], 61.5);
  EXPECT_EQ(got["modifiedUnixMs"], svc.now.load());
}

TEST_F(ServiceApiTest, BadInputIsRefusedWithAClearStatus) {
  ApiClient anon(svc.port());
  const std::string longName(65, 'n');
  const std::string longMail = std::string(250, 'm') + "@x.org";
  // One refused request per row. signedIn stands last with a default, so rows sent with Ann's
  // token leave it out, and the sign-up rows set it to false to go through the client without a
  // token.
  struct Case {
    std::string what, method, path, body;
    int status;
    bool signedIn = true;
  } cases[] = {
      {"not JSON", "PUT", "/v1/saves/g", "{oops", 400},
      {"a JSON list", "PUT", "/v1/saves/g", "[1]", 400},
      {"data not base64", "PUT", "/v1/saves/g", R"({"baseVersion":0,"data":"%%%"})", 400},
      {"negative base", "PUT", "/v1/saves/g", R"({"baseVersion":-1,"data":""})", 400},
      {"played time not finite", "PUT", "/v1/saves/g", R"({"baseVersion":0,"data":"","playedSeconds":-1})", 400},
      {"a bad save name", "GET", "/v1/saves/a%20b", "", 400},
      {"deep nesting", "POST", "/v1/events/e", std::string(5000, '[') + std::string(5000, ']'), 400},
      {"zero steps", "POST", "/v1/events/e", R"({"steps":0})", 400},
      {"percent over 100", "POST", "/v1/achievements/a/progress", R"({"percent":101})", 400},
      {"negative score", "POST", "/v1/leaderboards/b/scores", R"({"score":-1})", 400},
      {"score past the maximum", "POST", "/v1/leaderboards/b/scores", R"({"score":1000000001})", 400},
      {"fractional score", "POST", "/v1/leaderboards/b/scores", R"({"score":1.5})", 400},
      {"rows out of range", "GET", "/v1/leaderboards/b/scores?rows=0", "", 400},
      {"unknown span", "GET", "/v1/leaderboards/b/scores?span=yearly", "", 400},
      {"name too long", "POST", "/v1/accounts",
       json{{"name", longName}, {"email", "n@x.org"}, {"password", "long enough"}}.dump(), 400, false},
      {"e-mail too long", "POST", "/v1/accounts",
       json{{"name", "N"}, {"email", longMail}, {"password", "long enough"}}.dump(), 400, false},
      {"name not UTF-8", "POST", "/v1/accounts",
       "{\"name\":\"\xc3\x28\",\"email\":\"u@x.org\",\"password\":\"long enough\"}", 400, false},
      {"e-mail without @", "POST", "/v1/accounts", R"({"name":"N","email":"nobody","password":"long enough"})", 400,
       false},
      {"short password", "POST", "/v1/accounts", R"({"name":"N","email":"s@x.org","password":"short"})", 400, false},
      {"e-mail taken", "POST", "/v1/accounts", R"({"name":"N","email":"ANN@example.org","password":"long enough"})",
       409, false},
  };
  for (auto& c : cases) {
    auto& client = c.signedIn ? ann : anon;
    EXPECT_EQ(client.send(c.method, c.path, c.body).status, c.status) << c.what;
  }
  // Several rows aim at this very save, so a refused write that had been stored anyway would show
  // as a version above 0.
  EXPECT_EQ(ann.send("GET", "/v1/saves/g").body["version"], 0) << "no refused write was stored";
}

TEST_F(ServiceApiTest, OversizedBodiesAndSavesAre413) {
  // The 2,097,152 letters are well-formed base64, so the refusal is about size and not about
  // format.
  std::string huge = R"({"baseVersion":0,"data":")" + std::string(2u << 20, 'A') + "\"}";
  EXPECT_EQ(ann.send("PUT", "/v1/saves/g", huge).status, 413);
  // The limit on a save counts decoded bytes: 524,289 are refused and 524,288 accepted. As base64
  // the larger one is about 700,000 characters, which the limit on whole request bodies lets
  // through, as the accepted write shows.
  EXPECT_EQ(ann.send("PUT", "/v1/saves/g", put(0, std::string((512u << 10) + 1, 'x'))).status, 413);
  EXPECT_EQ(ann.send("PUT", "/v1/saves/g", put(0, std::string(512u << 10, 'x'))).status, 200);
}

TEST_F(ServiceApiTest, TheLeaderboardShowsEveryPlayerAndLimitsPostsPerAccount) {
  ASSERT_EQ(ann.send("POST", "/v1/leaderboards/best/scores", json{{"score", 300}}).status, 200);
  ASSERT_EQ(bob.send("POST", "/v1/leaderboards/best/scores", json{{"score", 500}}).status, 200);
  auto page = ann.send("GET", "/v1/leaderboards/best/scores?start=top&rows=10&collection=public&span=all").body;
  ASSERT_TRUE(page["valid"]);
  ASSERT_EQ(page["scores"].size(), 2u);
  EXPECT_EQ(page["scores"][0]["userId"], bobId);
  EXPECT_EQ(page["scores"][1]["userId"], annId);
  // playerScore describes the account that asks. Ranks count from 1, so Ann's 300 below Bob's 500
  // is rank 2, although her row has index 1.
  EXPECT_EQ(page["playerScore"]["rank"], 2);
  EXPECT_EQ(page["scores"][0]["formatted"], "500");

  // Ids that match no account, or are not numbers at all, are left out of the answer without
  // failing the lookup: three ids go in and one user comes back.
  auto users = ann.send("POST", "/v1/users/lookup", json{{"ids", {bobId, "424242", "x'--"}}}).body;
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0]["name"], "Bob");

  // Daily: a week-old post drops out.
  svc.now += 2LL * 24 * 3600 * 1000;
  // Both first posts are now two days old, so the daily page holds this 10 alone. Ann's 300 must
  // not hide it: a span ranks the scores posted within it, not a player's best of all time.
  ASSERT_EQ(ann.send("POST", "/v1/leaderboards/best/scores", json{{"score", 10}}).status, 200);
  auto daily = ann.send("GET", "/v1/leaderboards/best/scores?span=daily").body;
  ASSERT_EQ(daily["scores"].size(), 1u);
  EXPECT_EQ(daily["scores"][0]["value"], 10);

  // Service time stands still during the loop, so all 40 posts fall into one window: 30 pass and
  // 10 are refused. The two statuses are counted apart, so a post answered with anything else
  // would leave one of the counts short.
  int accepted = 0, limited = 0;
  for (int i = 0; i < 40; ++i) {
    int s = bob.send("POST", "/v1/leaderboards/best/scores", json{{"score", i}}).status;
    accepted += s == 200;
    limited += s == 429;
  }
  EXPECT_EQ(accepted, 30) << "30 a minute (the earlier post is two days old)";
  EXPECT_EQ(limited, 10);
  // Bob's window is full at this moment, so Ann's 200 shows that accounts do not share one.
  EXPECT_EQ(ann.send("POST", "/v1/leaderboards/best/scores", json{{"score", 1}}).status, 200) << "per account";
  // One second more than a minute, enough for the window that Bob filled to be over.
  svc.now += 61000;
  EXPECT_EQ(bob.send("POST", "/v1/leaderboards/best/scores", json{{"score", 1}}).status, 200) << "a minute later";
}

TEST_F(ServiceApiTest, AchievementsEventsAndTheAvatar) {
  EXPECT_EQ(ann.send("POST", "/v1/achievements/a1/progress", json{{"percent", 100}}).body["unlocked"], true);
  // The answer holds the running total of steps, which is 4 here because a2 had none before.
  EXPECT_EQ(ann.send("POST", "/v1/achievements/a2/increment", json{{"steps", 4}}).body["steps"], 4);
  auto list = ann.send("GET", "/v1/achievements").body;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(bob.send("GET", "/v1/achievements").body.empty());
  EXPECT_EQ(ann.send("POST", "/v1/events/event_level_up", json{{"steps", 2}}).status, 204);
  // The 204 has no body to check, so the count is read from the storage itself. Account ids are
  // strings over HTTP and integers in the storage, hence the stoll.
  EXPECT_EQ(svc.storage().eventCount(std::stoll(annId), "event_level_up"), 2);

  auto avatar = ann.send("GET", "/v1/me/avatar");
  ASSERT_EQ(avatar.status, 200);
  // A PNG file starts with the byte 0x89 and then the letters PNG, so the comparison skips the
  // first byte.
  EXPECT_EQ(avatar.raw.substr(1, 3), "PNG");
  EXPECT_NE(avatar.raw, bob.send("GET", "/v1/me/avatar").raw);
}

TEST_F(ServiceApiTest, TheLogHasOneLinePerRequestAndNoSecrets) {
  ann.send("GET", "/v1/saves/game");
  // A refused request, sent last, so that its line can serve as the sign that the log has caught
  // up. The sign-ups in SetUp went through the same log, which gives the searches for a password
  // and an e-mail something to catch.
  ann.send("PUT", "/v1/users/" + bobId + "/saves/game", put(0, "x"));
  // A request's line is written just after its answer goes out.
  const std::string last = R"("route":"/v1/users/{id}/saves/{name}","status":403)";
  // Waits up to two seconds (200 times 10 ms). Running out of time is not a failure here; the
  // check for the same line further down reports it and prints the log.
  for (int i = 0; i < 200 && svc.logText().find(last) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string log = svc.logText();
  EXPECT_EQ(log.find(ann.token), std::string::npos) << "a token in the log";
  EXPECT_EQ(log.find("correct horse"), std::string::npos) << "a password in the log";
  EXPECT_EQ(log.find("ann@example.org"), std::string::npos) << "an e-mail in the log";
  // The log names the route's pattern, with {id} and {name} in place of the real values; the
  // account that asked stands in a field of its own.
  EXPECT_NE(log.find(R"("route":"/v1/saves/{name}","status":200)"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("route":"/v1/users/{id}/saves/{name}","status":403)"), std::string::npos) << log;
  EXPECT_NE(log.find("\"account\":" + annId), std::string::npos);
  // Cuts the log at its newlines and parses each piece. With false as its last argument, parse
  // returns a discarded value instead of throwing, so a bad line fails the check with its text and
  // the loop goes on.
  for (size_t at = 0, next; (next = log.find('\n', at)) != std::string::npos; at = next + 1)
    EXPECT_FALSE(json::parse(log.substr(at, next - at), nullptr, false).is_discarded()) << log.substr(at, next - at);
}

TEST_F(ServiceApiTest, NoTextTakesANulCharacter) {
  ApiClient anon(svc.port());
  // The length 3 is needed to keep the NUL and the y after it. In JSON a NUL is written as an
  // escape, so the bodies below stay well-formed and the 400 is for the character, not for the
  // syntax.
  const std::string nul("x\0y", 3);
  struct Case {
    std::string what;
    json body;
  } signUps[] = {
      {"name", {{"name", nul}, {"email", "n1@x.org"}, {"password", "long enough"}}},
      {"e-mail", {{"name", "N"}, {"email", "x" + std::string(1, '\0') + "@x.com"}, {"password", "long enough"}}},
      {"password", {{"name", "N"}, {"email", "n3@x.org"}, {"password", "long enough" + nul}}},
  };
  for (auto& c : signUps) EXPECT_EQ(anon.send("POST", "/v1/accounts", c.body).status, 400) << c.what;
  // Cut at the NUL, this would be Ann's real e-mail with her right password. A 200 would mean that
  // two different texts name the same account.
  EXPECT_EQ(anon.send("POST", "/v1/sessions", json{{"email", "ann@example.org" + nul}, {"password", "correct horse"}})
                .status,
            400);
  json desc = put(0, "x");
  desc["description"] = nul;
  EXPECT_EQ(ann.send("PUT", "/v1/saves/g", desc).status, 400);
  EXPECT_EQ(ann.send("GET", "/v1/saves/g%00x").status, 400) << "nor an id";
  // The second sign-up's e-mail has its NUL right after the first letter, so a version cut short
  // would have been stored as "x".
  EXPECT_FALSE(svc.storage().accountByEmail("x")) << "nothing cut short was stored";
}

TEST_F(ServiceApiTest, FailedSignInsAreSlowedDownPerAccountAndTheLockEnds) {
  ApiClient guesser(svc.port());
  auto attempt = [&](const std::string& password) {
    return guesser.send("POST", "/v1/sessions", json{{"email", "ann@example.org"}, {"password", password}});
  };
  // Five failures are free; the sixth locks the account for a second, the next for two...
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("wrong " + std::to_string(i)).status, 401) << i;
  // The sixth failure is still answered as a wrong password; its lock holds from the next request
  // on.
  EXPECT_EQ(attempt("wrong 5").status, 401);
  auto locked = attempt("correct horse");
  EXPECT_EQ(locked.status, 429) << "even the right password waits out the lock";
  // Posts through the underlying HTTP client to read a response header. Retry-After is in seconds,
  // and time has not moved since the lock was set, so the full second is left.
  EXPECT_EQ(guesser.http.Post("/v1/sessions", json{{"email", "ann@example.org"}, {"password", "x"}}.dump(),
                              "application/json")
                ->get_header_value("Retry-After"),
            "1");
  svc.now += 1000;
  // The seventh failure, and so the two-second lock. The two attempts refused in between did not
  // count as failures, or this lock would be longer and the sign-in two seconds later would still
  // be refused.
  EXPECT_EQ(attempt("wrong 6").status, 401);
  svc.now += 1000;
  EXPECT_EQ(attempt("correct horse").status, 429) << "the second lock is two seconds";
  svc.now += 1000;
  EXPECT_EQ(attempt("correct horse").status, 200);
  // A success forgets the account's failures.
  EXPECT_EQ(attempt("wrong again").status, 401);
  // Had the count survived the success, the failure just before would have been the eighth and set
  // a lock, and this would be a 429.
  EXPECT_EQ(attempt("correct horse").status, 200);
  // The three are the right password and the "x" during the first lock, and the right password
  // halfway through the second.
  EXPECT_NE(guesser.send("GET", "/metrics").raw.find("kelvora_throttled_sign_ins_total 3"), std::string::npos);
}

TEST(ServiceApiThrottling, AClientAddressIsLimitedInSignUpsAndFailedSignInsBehindATrustedProxy) {
  service::ServerConfig cfg;
  cfg.signUpsPerHour = 3;
  cfg.signInFreeFailures = 2;  // an address gets 8
  // The test's clients connect from this machine, so the service reads their X-Forwarded-For
  // header only because the local address is listed here. Without it, a and b would count as one
  // address.
  cfg.trustedProxies = {"127.0.0.1"};
  InProcessService svc(cfg);
  auto from = [&](const std::string& address) {
    auto c = std::make_unique<ApiClient>(svc.port());
    // Both clients send the same left entry and differ in the right one, the entry a proxy appends
    // itself. Client b can sign up after a is refused only if the service goes by the right entry;
    // the left one is whatever the sender claimed.
    c->http.set_default_headers({{"X-Forwarded-For", "203.0.113.9, " + address}});
    return c;
  };
  auto signUp = [](ApiClient& c, int i) {
    return c.send("POST", "/v1/accounts",
                  json{{"name", "N"}, {"email", "n" + std::to_string(i) + "@x.org"}, {"password", "long enough"}});
  };
  auto a = from("198.51.100.1"), b = from("198.51.100.2");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(signUp(*a, i).status, 201) << i;
  // The fourth sign-up within the hour. It creates no account, so n3 does not exist when the loop
  // below tries it.
  auto refused = signUp(*a, 3);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(signUp(*b, 4).status, 201) << "another player behind the same proxy";
  svc.now += 3600 * 1000;
  EXPECT_EQ(signUp(*a, 5).status, 201) << "an hour later";

  // Guessing many accounts' passwords from one address: each account has its free
  // failures left, the address runs out after eight.
  int answered401 = 0;
  // Each e-mail is tried once, which stays under the two free failures per account, so a 429 can
  // come from the address limit alone. Attempts 0 to 8 get 401 and 9 to 11 get 429. From n6 on
  // there is no such account, and those guesses count all the same.
  for (int i = 0; i < 12; ++i) {
    int s = a->send("POST", "/v1/sessions", json{{"email", "n" + std::to_string(i) + "@x.org"}, {"password", "nope!"}})
                .status;
    if (s == 401) {
      ++answered401;
    } else {
      EXPECT_EQ(s, 429);
    }
  }
  EXPECT_EQ(answered401, 9) << "eight free failures, the ninth sets the lock";
  // The loop left n4 with one failure, still within its free ones, and b has an address without
  // failures, so neither limit stands in the way.
  EXPECT_EQ(b->send("POST", "/v1/sessions", json{{"email", "n4@x.org"}, {"password", "long enough"}}).status, 200)
      << "another address signs in";
}

// Browser pages of other origins: only the listed ones get CORS answers, echoed exactly.
TEST(ServiceApiCors, OnlyListedOriginsGetCorsAnswersAndPreflights) {
  service::ServerConfig cfg;
  cfg.corsOrigins = {"https://play.example.org", "http://127.0.0.1:8080"};
  // svc has the two listed origins, plain runs on the default configuration with none.
  InProcessService svc(cfg), plain;
  ApiClient ann(svc.port());
  ASSERT_FALSE(ann.signUp("Ann", "ann@example.org").empty());
  // An empty origin sends no Origin header at all, as a client that is not a browser would.
  auto get = [&](int port, const std::string& origin, const char* path = "/v1/me/avatar") {
    httplib::Client c("127.0.0.1", port);
    httplib::Headers h{{"Authorization", "Bearer " + ann.token}};
    if (!origin.empty()) h.emplace("Origin", origin);
    return c.Get(path, h);
  };
  // Asks what a browser asks before a cross-origin PUT. It carries no token, because browsers
  // leave credentials out of a preflight, so the service has to answer it without a sign-in.
  auto preflight = [](int port, const std::string& origin) {
    httplib::Client c("127.0.0.1", port);
    return c.Options("/v1/saves/slot", {{"Origin", origin},
                                            {"Access-Control-Request-Method", "PUT"},
                                            {"Access-Control-Request-Headers", "authorization, content-type"}});
  };

  for (std::string origin : {"https://play.example.org", "http://127.0.0.1:8080"}) {
    auto r = get(svc.port(), origin);
    ASSERT_TRUE(r) << origin;
    EXPECT_EQ(r->status, 200) << origin;
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), origin);
    // The allowed origin differs from one asker to the next, so Vary tells caches not to hand one
    // page's answer to a page of another origin.
    EXPECT_EQ(r->get_header_value("Vary"), "Origin");
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Credentials"));
    auto p = preflight(svc.port(), origin);
    ASSERT_TRUE(p) << origin;
    EXPECT_EQ(p->status, 204) << origin;
    EXPECT_EQ(p->get_header_value("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(p->get_header_value("Access-Control-Allow-Methods"), "GET, POST, PUT, DELETE");
    EXPECT_EQ(p->get_header_value("Access-Control-Allow-Headers"), "Authorization, Content-Type");
    EXPECT_EQ(p->get_header_value("Access-Control-Max-Age"), "600");
    EXPECT_TRUE(p->body.empty());
    EXPECT_FALSE(p->has_header("Content-Length")) << "a 204 has no length";
  }
  // An error answer to an allowed page carries the header too, so the page can read it.
  {
    httplib::Client c("127.0.0.1", svc.port());
    auto r = c.Get("/v1/me/avatar", {{"Origin", "https://play.example.org"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "https://play.example.org");
  }

  // Unlisted (near misses included), no Origin, or no origins configured: no CORS headers,
  // and OPTIONS is no route.
  struct Case {
    int port;
    std::string origin;
  };
  // Origins compare as whole strings: the same host with its port spelled out or with the other
  // scheme does not match. "null" is what browsers send for pages without an origin of their own,
  // such as sandboxed frames.
  for (const Case& k : {Case{svc.port(), "https://evil.example.org"}, Case{svc.port(), "https://play.example.org:443"},
                        Case{svc.port(), "http://play.example.org"}, Case{svc.port(), "null"},
                        Case{svc.port(), ""}, Case{plain.port(), "https://play.example.org"}}) {
    std::string what = k.origin + (k.port == plain.port() ? " (none configured)" : "");
    // The health route needs no account, so it also answers 200 on plain, where Ann's token is
    // unknown.
    auto r = get(k.port, k.origin, "/health");
    ASSERT_TRUE(r) << what;
    EXPECT_EQ(r->status, 200) << what;
    // rfind with position 0 can match at the start only, so this tests for a prefix and catches
    // any header of the CORS family, not just the ones named above.
    for (auto& [name, value] : r->headers)
      EXPECT_EQ(name.rfind("Access-Control-", 0), std::string::npos) << what << ": " << name;
    EXPECT_FALSE(r->has_header("Vary")) << what;
    // Without an origin there is no preflight to try.
    if (k.origin.empty()) continue;
    auto p = preflight(k.port, k.origin);
    ASSERT_TRUE(p) << what;
    EXPECT_EQ(p->status, 405) << what;
    EXPECT_FALSE(p->has_header("Access-Control-Allow-Origin")) << what;
  }
  EXPECT_NE(svc.logText().find("\"method\":\"OPTIONS\""), std::string::npos) << "preflights are logged";
}

TEST_F(ServiceApiTest, UnknownRoutesAndMethodsAnswerJson) {
  auto missing = ann.send("GET", "/v1/nothing");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body["error"], "no such route");
  EXPECT_EQ(ann.send("DELETE", "/v1/me").status, 405);
  auto metrics = ann.send("GET", "/metrics").raw;
  // The 2 is exact: SetUp signs in twice and this test never does.
  EXPECT_NE(metrics.find(R"(kelvora_requests_total{route="/v1/sessions",status="200"} 2)"), std::string::npos)
      << metrics;
  // Histogram buckets are cumulative, so the one for +Inf holds the count of all requests on the
  // route, here the two sign-ups.
  EXPECT_NE(metrics.find(R"(kelvora_request_duration_seconds_bucket{route="/v1/accounts",le="+Inf"} 2)"),
            std::string::npos);
  EXPECT_NE(metrics.find("kelvora_open_connections "), std::string::npos);
  EXPECT_EQ(metrics.find("ann@example.org"), std::string::npos);
}

// A storage that stops answering, as a database behind a broken link does.
class FailingStorage final : public service::Storage {
 public:
  explicit FailingStorage(std::unique_ptr<service::Storage> inner) : inner_(std::move(inner)) {}
  // Atomic because the test's thread sets the switches while the server's threads read them.
  std::atomic<bool> down{false};
  std::atomic<bool> full{false};  // reads work, writes fail, as on a full disk
  // Checks the switch before running f, so a call that fails this way never reaches the inner
  // storage and changes nothing in it. Switching down off again therefore brings back the data as
  // it was.
  template <class F>
  auto guard(F f) {
    if (down) throw service::StorageError("connection lost");
    return f();
  }
  // Looks at full first and then goes through guard, so down stops these calls too. Just the
  // methods routed through here fail on a full disk; createAccount or createSession, for example,
  // go through guard and still work.
  template <class F>
  auto write(F f) {
    if (full) throw service::StorageError("database or disk is full");
    return guard(f);
  }
  // Reports the failure as false instead of throwing, and takes no notice of full: a full disk
  // does not show in a ping.
  bool ping() override { return !down && inner_->ping(); }
  std::optional<int64_t> createAccount(const std::string& n, const std::string& e, const std::string& h) override {
    return guard([&] { return inner_->createAccount(n, e, h); });
  }
  std::optional<service::Account> accountByEmail(const std::string& e) override {
    return guard([&] { return inner_->accountByEmail(e); });
  }
  std::optional<service::Account> accountById(int64_t id) override { return guard([&] { return inner_->accountById(id); }); }
  void deleteExpiredSessions(int64_t now) override { guard([&] { inner_->deleteExpiredSessions(now); return 0; }); }
  std::vector<service::Account> accountsByIds(const std::vector<int64_t>& ids) override {
    return guard([&] { return inner_->accountsByIds(ids); });
  }
  void createSession(const std::string& t, int64_t a, int64_t x) override {
    guard([&] { inner_->createSession(t, a, x); return 0; });
  }
  std::optional<int64_t> sessionAccount(const std::string& t, int64_t now) override {
    return guard([&] { return inner_->sessionAccount(t, now); });
  }
  void revokeSession(const std::string& t) override { guard([&] { inner_->revokeSession(t); return 0; }); }
  service::SaveRecord readSave(int64_t a, const std::string& n) override { return guard([&] { return inner_->readSave(a, n); }); }
  service::SaveWriteResult writeSave(int64_t a, const std::string& n, const service::SaveWrite& w) override {
    return write([&] { return inner_->writeSave(a, n, w); });
  }
  service::AchievementRecord reportProgress(int64_t a, const std::string& id, double p) override {
    return guard([&] { return inner_->reportProgress(a, id, p); });
  }
  service::AchievementRecord incrementAchievement(int64_t a, const std::string& id, int64_t s, int64_t u) override {
    return guard([&] { return inner_->incrementAchievement(a, id, s, u); });
  }
  std::vector<service::AchievementRecord> achievements(int64_t a) override { return guard([&] { return inner_->achievements(a); }); }
  int64_t postScore(int64_t a, const std::string& b, int64_t v, int64_t now) override {
    return write([&] { return inner_->postScore(a, b, v, now); });
  }
  LimitedPost postScoreWithin(int64_t a, const std::string& b, int64_t v, int64_t now, const std::string& k, int l,
                              int64_t w) override {
    return write([&] { return inner_->postScoreWithin(a, b, v, now, k, l, w); });
  }
  service::RateAnswer takeRate(const std::string& k, int l, int64_t w, int64_t now) override {
    return write([&] { return inner_->takeRate(k, l, w, now); });
  }
  int64_t addFailure(const std::string& k, int64_t now, int64_t f) override {
    return write([&] { return inner_->addFailure(k, now, f); });
  }
  void lockUntil(const std::string& k, int64_t u) override { write([&] { inner_->lockUntil(k, u); return 0; }); }
  int64_t lockedUntil(const std::string& k) override { return guard([&] { return inner_->lockedUntil(k); }); }
  void clearFailures(const std::string& k) override { write([&] { inner_->clearFailures(k); return 0; }); }
  // Goes through write, so the probe fails for as long as full is set and succeeds once it is
  // cleared.
  void probeWrite(int64_t now) override { write([&] { inner_->probeWrite(now); return 0; }); }
  service::ScorePageRecord scores(const service::ScoreQuery& q) override { return guard([&] { return inner_->scores(q); }); }
  void keepReplay(int64_t a, const std::string& b, int64_t v, const std::string& r) override {
    guard([&] { inner_->keepReplay(a, b, v, r); return 0; });
  }
  std::optional<service::ReplayRecord> replayOf(int64_t a, const std::string& b) override {
    return guard([&] { return inner_->replayOf(a, b); });
  }
  void incrementEvent(int64_t a, const std::string& id, int64_t s) override {
    guard([&] { inner_->incrementEvent(a, id, s); return 0; });
  }
  int64_t eventCount(int64_t a, const std::string& id) override { return guard([&] { return inner_->eventCount(a, id); }); }

 private:
  std::unique_ptr<service::Storage> inner_;
};

TEST(ServiceApiStorageDown, HealthAndEveryRouteAnswer503AndTheGameSeesAnInternalError) {
  std::string dir = serviceTempDir("kv-down");
  auto failing = std::make_unique<FailingStorage>(service::openSqliteStorage(dir + "/s.db"));
  // Taken before the server receives ownership, as failing is empty after the move. The pointer is
  // good for as long as the server lives.
  FailingStorage* storage = failing.get();
  service::ServerConfig cfg;
  cfg.passwordCost = service::PasswordCost::Min;
  cfg.threads = 4;
  // The server reads this clock, the log and its mutex by reference from its own threads. They are
  // declared before the server so that they outlive it.
  std::atomic<int64_t> now{1'800'000'000'000};
  cfg.nowMs = [&] { return now.load(); };
  std::string log;
  std::mutex logMutex;
  cfg.logLine = [&](const std::string& l) {
    std::lock_guard lock(logMutex);
    log += l + "\n";
  };
  service::ServiceServer server(std::move(failing), cfg);
  std::string error;
  // Port 0 lets the system pick a free port, which server.port() then reports, so runs side by
  // side do not collide.
  ASSERT_TRUE(server.bind("127.0.0.1", 0, error)) << error;
  std::thread t([&] { server.run(); });
  ApiClient c(server.port());
  ASSERT_FALSE(c.signUp("Ann", "ann@example.org").empty());
  EXPECT_EQ(c.send("GET", "/health").status, 200);
  Machine game("http://127.0.0.1:" + std::to_string(server.port()));
  ASSERT_TRUE(game.signIn("ann@example.org"));

  storage->down = true;
  EXPECT_EQ(c.send("GET", "/health").status, 503);
  EXPECT_EQ(c.send("GET", "/v1/saves/g").status, 503);
  // The password is right, and the answer must say that the service is unavailable: a 401 would
  // tell the player that the password is wrong.
  EXPECT_EQ(c.send("POST", "/v1/sessions", nlohmann::json{{"email", "ann@example.org"}, {"password", "correct horse"}}).status,
            503);
  EXPECT_EQ(game.open("game_save_data").first, GsStatus::InternalError);
  EXPECT_TRUE(game.gs->isSignedIn()) << "a storage failure is no reason to sign out";
  storage->down = false;
  EXPECT_EQ(c.send("GET", "/v1/saves/g").status, 200) << "answers again once the storage is back";

  // A full disk: reads work, writes fail, and /health says so until writes work again.
  storage->full = true;
  // The session lookup is a read and still works, so the request gets as far as writeSave, and
  // that is where it fails.
  EXPECT_EQ(c.send("PUT", "/v1/saves/g", nlohmann::json{{"baseVersion", 0}, {"data", "AAAA"}}).status, 503);
  auto degraded = c.send("GET", "/health");
  // ping is still true here, so this 503 has to come from a write that failed, not from the
  // connection check.
  EXPECT_EQ(degraded.status, 503);
  EXPECT_NE(degraded.raw.find("disk is full"), std::string::npos) << degraded.raw;
  EXPECT_EQ(c.send("GET", "/v1/saves/g").status, 200) << "reads still answer";
  storage->full = false;
  // Service time moves only by hand in this test, so really waiting would not bring the next check
  // any closer.
  now += 1500;  // the next health check tries a write of its own
  EXPECT_EQ(c.send("GET", "/health").status, 200) << "recovers without a restart";
  auto metrics = c.send("GET", "/metrics").raw;
  EXPECT_NE(metrics.find("kelvora_storage_errors_total "), std::string::npos);
  // The line before shows that the counter is there, this one that it is not zero. The exact
  // number is left open, since it depends on how many storage calls each request makes.
  EXPECT_EQ(metrics.find("kelvora_storage_errors_total 0"), std::string::npos) << metrics;
  // stop comes before join because run keeps its thread busy until the server is told to stop.
  // After the join, no request is left that could still add to the log.
  server.stop();
  t.join();
  std::lock_guard lock(logMutex);
  EXPECT_NE(log.find("storage failure: connection lost"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::testing
