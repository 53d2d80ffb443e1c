// Writes save-file fixtures with the standard .NET binary serializer, and dumps save
// files (ours included) as JSON in the same form as `kelvora save dump`, so the two
// implementations can be compared both ways. Build and run: see README.md.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

[Serializable]
public class ShopElementData {
  public string id; public string groupId; public bool selected;
  public ShopElementData(string id, string groupId, bool selected) { this.id = id; this.groupId = groupId; this.selected = selected; }
}

[Serializable]
public class Skill {
  public int id; public int level; public int price; public string description; public float value;
  public Skill(int id, int level, int price, string description, float value) {
    this.id = id; this.level = level; this.price = price; this.description = description; this.value = value;
  }
}

[Serializable]
public class RewardObject {
  public int id; public int score; public int active;
  public RewardObject(int id, int score, int active) { this.id = id; this.score = score; this.active = active; }
}

[Serializable]
public class ChallengeObject {
  [Serializable]
  public class Day {
    [Serializable]
    public class Challenge {
      public string type; public int goalValue; public int currentValue;
      public Challenge(string type, int goalValue, int currentValue) { this.type = type; this.goalValue = goalValue; this.currentValue = currentValue; }
    }
    public Challenge[] challenges = new Challenge[3]; public bool completed; public bool gone; public DateTime date;
  }
  public Day[] week = new Day[7]; public DateTime endDate; public int stars; public int rewardExperience; public int rewardCoins;
}

[Serializable]
public class PlayerData {
  public long cloudLastSavedDate;
  public string playerName = "", lastMail = "", mail = "", password = "";
  public long experience; public int level = 1; public int livesNumber = 2; public long livesRefillTime = 636249492000000000L;
  public int stars, coins, boosterJump = 10, boosterSpeed = 10, boosterShield = 10;
  public int roundsWithoutGift, roundsWining, roundsLosing, difficulty = 1;
  public List<ShopElementData> shopElements = new List<ShopElementData>();
  public List<Skill> skills = new List<Skill>();
  public Hashtable statItems = new Hashtable();
  public Hashtable social = new Hashtable();
  public List<RewardObject> rewards = new List<RewardObject>();
  public ChallengeObject weekChallenge;
  public PlayerData() { shopElements.Add(new ShopElementData("1", "marble", true)); }
}

public static class SaveFixtures {
  static readonly string[] Types = { "1-gem", "1-coin", "1-time", "2-crystalBlue", "3-crystalPurple", "4-crystalYellow", "2-crystalGreen" };

  // A week as the game builds it on `today` (a local date), with some progress.
  static ChallengeObject Week(DateTime today, int level, int seed) {
    var w = new ChallengeObject();
    int wd = (int)today.DayOfWeek;
    w.endDate = today.AddDays((7 - wd) % 7);
    w.rewardExperience = level * (250 + seed * 37 % 1000);
    w.rewardCoins = level * (5 + seed % 4);
    int t = wd == 0 ? 7 : wd;
    for (int i = 0; i < 7; i++) {
      var d = new ChallengeObject.Day();
      d.gone = i + 1 < t;
      d.date = d.gone ? DateTime.MinValue : today.AddDays(((i == 6 ? 0 : i + 1) - wd + 7) % 7);
      for (int c = 0; c < 3; c++) {
        string type = Types[(i * 3 + c + seed) % Types.Length];
        int goal = level * (1 + (i + c) % 2);
        d.challenges[c] = new ChallengeObject.Day.Challenge(type, goal, d.gone ? 0 : Math.Min(goal, (i * c + seed) % (goal + 1)));
      }
      d.completed = !d.gone && i % 2 == 0;
      if (d.completed) foreach (var c in d.challenges) c.currentValue = c.goalValue;
      w.week[i] = d;
    }
    int done = 0; foreach (var d in w.week) if (d.completed) done++;
    w.stars = done >= 7 ? 3 : done >= 5 ? 2 : done >= 3 ? 1 : 0;
    return w;
  }

  static PlayerData Rich() {
    var p = new PlayerData();
    p.cloudLastSavedDate = 134110512345678901L;
    p.playerName = "Ñandú Šiauliai ųžuolas — 星 🚀";
    p.lastMail = "old.player@example.com";
    p.mail = "jugador@example.com";
    p.password = "unused-but-stored";
    p.experience = 123456789012L; p.level = 17; p.livesNumber = 4; p.livesRefillTime = 639012345678901234L;
    p.stars = 321; p.coins = 98765; p.boosterJump = 3; p.boosterSpeed = -2; p.boosterShield = 2147483647;
    p.roundsWithoutGift = 2; p.roundsWining = 5; p.roundsLosing = 1; p.difficulty = 3;
    p.shopElements[0].selected = false;
    p.shopElements.Add(new ShopElementData("2", "marble", true));
    p.shopElements.Add(new ShopElementData("1", "marbleGlow", false));
    p.shopElements.Add(new ShopElementData("3", "effect", true));
    p.shopElements.Add(new ShopElementData("árbol", "effect", false));
    string[] descriptions = { "Vidas extra", "Salto", "Velocidad", "Duración", "Escudo", "Recarga", "Monedas ×2", "Tiempo" };
    float[] values = { 1f, 0.5f, 0.1f, 1.25f, 2f, 0.3333333f, 1f, 5f };
    for (int i = 0; i < 8; i++) p.skills.Add(new Skill(i + 1, i % 4, 100 + 50 * i, descriptions[i], values[i]));
    string[] keys = { "lostRounds", "lostLives", "wonRounds", "oneStarGames", "twoStarGames", "threeStarGames", "I_gem", "I_coin", "I_time",
                      "crystalBlue", "crystalPurple", "crystalYellow", "crystalGreen", "electricDeath", "voidFalls", "jumpUsed", "speedUsed",
                      "shieldUsed", "tutorial" };
    for (int i = 0; i < keys.Length; i++) p.statItems[keys[i]] = (i * 7919) % 1000 - 3;
    p.social["tw"] = 1;
    int[] rewardIds = { 0, 1, 2, 3, 4, 100 };
    for (int i = 0; i < rewardIds.Length; i++) p.rewards.Add(new RewardObject(rewardIds[i], 10 * i + 1, i % 4));
    p.weekChallenge = Week(new DateTime(2026, 12, 23, 0, 0, 0, DateTimeKind.Local), 17, 3);
    return p;
  }

  static PlayerData GoneWeek() {
    var p = new PlayerData();
    p.level = 2;
    p.weekChallenge = Week(new DateTime(2026, 12, 27, 0, 0, 0, DateTimeKind.Local), 2, 1);  // a Sunday
    p.weekChallenge.endDate = DateTime.SpecifyKind(p.weekChallenge.endDate, DateTimeKind.Utc);
    return p;
  }

  static PlayerData SpareCapacity() {
    var p = new PlayerData();
    p.shopElements = new List<ShopElementData>(10);  // 3 elements, 7 spare
    for (int i = 0; i < 3; i++) p.shopElements.Add(new ShopElementData(i.ToString(), "marble", i == 0));
    p.skills = new List<Skill>(300);  // 1 element, 299 spare
    p.skills.Add(new Skill(8, 2, 250, null, 0.75f));
    p.rewards = new List<RewardObject>(2);  // 1 element, 1 spare
    p.rewards.Add(new RewardObject(3, 0, 0));
    return p;
  }

  static PlayerData LargeStats() {
    var p = new PlayerData();
    for (int i = 0; i < 2000; i++) p.statItems["stat_" + i.ToString("D4")] = i * 31 - 1000;
    return p;
  }

  static void Write(string dir, string name, object root) {
    using (var f = File.Create(Path.Combine(dir, name + ".sav"))) new BinaryFormatter().Serialize(f, root);
    var p = root as PlayerData;
    File.WriteAllText(Path.Combine(dir, name + ".json"), p != null ? Json(p) + "\n" : "{\"notProfile\":\"" + root.GetType().FullName + "\"}\n",
                      new UTF8Encoding(false));
  }

  // ---- JSON in the form of `kelvora save dump` ----
  static string Str(string s) {
    var b = new StringBuilder("\"");
    foreach (char c in s ?? "") {
      if (c == '"') b.Append("\\\""); else if (c == '\\') b.Append("\\\\");
      else if (c < 0x20) b.AppendFormat("\\u{0:x4}", (int)c); else b.Append(c);
    }
    return b.Append('"').ToString();
  }
  static string Date(DateTime d) {
    return "{\"ticks\":" + d.Ticks + ",\"kind\":\"" + (d.Kind == DateTimeKind.Utc ? "Utc" : d.Kind == DateTimeKind.Local ? "Local" : "Unspecified") + "\"}";
  }
  static string Float(float f) { return f.ToString("R", CultureInfo.InvariantCulture); }
  static string Table(Hashtable t) {
    var keys = new List<string>(); foreach (var k in t.Keys) keys.Add((string)k);
    keys.Sort(string.CompareOrdinal);
    var parts = new List<string>(); foreach (var k in keys) parts.Add(Str(k) + ":" + (int)t[k]);
    return "{" + string.Join(",", parts.ToArray()) + "}";
  }
  static string Json(PlayerData p) {
    var b = new StringBuilder("{\"class\":\"PlayerData\"");
    b.Append(",\"cloudLastSavedDate\":").Append(p.cloudLastSavedDate);
    b.Append(",\"playerName\":").Append(Str(p.playerName)).Append(",\"lastMail\":").Append(Str(p.lastMail));
    b.Append(",\"mail\":").Append(Str(p.mail)).Append(",\"password\":").Append(Str(p.password));
    b.Append(",\"experience\":").Append(p.experience).Append(",\"level\":").Append(p.level);
    b.Append(",\"livesNumber\":").Append(p.livesNumber).Append(",\"livesRefillTime\":").Append(p.livesRefillTime);
    b.Append(",\"stars\":").Append(p.stars).Append(",\"coins\":").Append(p.coins);
    b.Append(",\"boosterJump\":").Append(p.boosterJump).Append(",\"boosterSpeed\":").Append(p.boosterSpeed);
    b.Append(",\"boosterShield\":").Append(p.boosterShield).Append(",\"roundsWithoutGift\":").Append(p.roundsWithoutGift);
    b.Append(",\"roundsWining\":").Append(p.roundsWining).Append(",\"roundsLosing\":").Append(p.roundsLosing);
    b.Append(",\"difficulty\":").Append(p.difficulty);
    var parts = new List<string>();
    foreach (var e in p.shopElements)
      parts.Add("{\"class\":\"ShopElementData\",\"id\":" + Str(e.id) + ",\"groupId\":" + Str(e.groupId) + ",\"selected\":" + (e.selected ? "true" : "false") + "}");
    b.Append(",\"shopElements\":[").Append(string.Join(",", parts.ToArray())).Append("]");
    parts.Clear();
    foreach (var s in p.skills)
      parts.Add("{\"class\":\"Skill\",\"id\":" + s.id + ",\"level\":" + s.level + ",\"price\":" + s.price + ",\"description\":" + Str(s.description) + ",\"value\":" + Float(s.value) + "}");
    b.Append(",\"skills\":[").Append(string.Join(",", parts.ToArray())).Append("]");
    b.Append(",\"statItems\":").Append(Table(p.statItems)).Append(",\"social\":").Append(Table(p.social));
    parts.Clear();
    foreach (var r in p.rewards) parts.Add("{\"class\":\"RewardObject\",\"id\":" + r.id + ",\"score\":" + r.score + ",\"active\":" + r.active + "}");
    b.Append(",\"rewards\":[").Append(string.Join(",", parts.ToArray())).Append("]");
    b.Append(",\"weekChallenge\":");
    var w = p.weekChallenge;
    if (w == null) b.Append("null");
    else {
      var days = new List<string>();
      foreach (var d in w.week) {
        var cs = new List<string>();
        foreach (var c in d.challenges)
          cs.Add("{\"class\":\"ChallengeObject+Day+Challenge\",\"type\":" + Str(c.type) + ",\"goalValue\":" + c.goalValue + ",\"currentValue\":" + c.currentValue + "}");
        days.Add("{\"class\":\"ChallengeObject+Day\",\"challenges\":[" + string.Join(",", cs.ToArray()) + "],\"completed\":" + (d.completed ? "true" : "false") +
                 ",\"gone\":" + (d.gone ? "true" : "false") + ",\"date\":" + Date(d.date) + "}");
      }
      b.Append("{\"class\":\"ChallengeObject\",\"week\":[").Append(string.Join(",", days.ToArray())).Append("],\"endDate\":").Append(Date(w.endDate));
      b.Append(",\"stars\":").Append(w.stars).Append(",\"rewardExperience\":").Append(w.rewardExperience).Append(",\"rewardCoins\":").Append(w.rewardCoins).Append("}");
    }
    return b.Append("}").ToString();
  }

  public static int Main(string[] args) {
    if (args.Length == 2 && args[0] == "write") {
      Directory.CreateDirectory(args[1]);
      Write(args[1], "fresh", new PlayerData());
      Write(args[1], "rich", Rich());
      Write(args[1], "gone_week", GoneWeek());
      Write(args[1], "spare_capacity", SpareCapacity());
      Write(args[1], "large_stats", LargeStats());
      Write(args[1], "not_profile", Week(new DateTime(2026, 12, 21, 0, 0, 0, DateTimeKind.Local), 1, 0));
      return 0;
    }
    if (args.Length == 2 && args[0] == "dump") {
      object root;
      using (var f = File.OpenRead(args[1])) root = new BinaryFormatter().Deserialize(f);
      var p = root as PlayerData;
      Console.OutputEncoding = new UTF8Encoding(false);
      Console.WriteLine(p != null ? Json(p) : "{\"notProfile\":\"" + root.GetType().FullName + "\"}");
      return 0;
    }
    if (args.Length == 2 && args[0] == "bench") {
      // The standard serializer's cost for a graph, to compare the save codec with.
      byte[] bytes = File.ReadAllBytes(args[1]);
      var bf = new BinaryFormatter();
      object root = bf.Deserialize(new MemoryStream(bytes));
      int n = 2000;
      for (int i = 0; i < 200; i++) { bf.Serialize(new MemoryStream(), root); bf.Deserialize(new MemoryStream(bytes)); }
      var sw = System.Diagnostics.Stopwatch.StartNew();
      for (int i = 0; i < n; i++) bf.Serialize(new MemoryStream(), root);
      double ser = sw.Elapsed.TotalMilliseconds * 1000 / n;
      sw.Restart();
      for (int i = 0; i < n; i++) bf.Deserialize(new MemoryStream(bytes));
      double de = sw.Elapsed.TotalMilliseconds * 1000 / n;
      Console.WriteLine("serialize {0:F1} us, deserialize {1:F1} us ({2} bytes)", ser, de, bytes.Length);
      return 0;
    }
    Console.Error.WriteLine("usage: SaveFixtures.exe write DIR | dump FILE | bench FILE");
    return 2;
  }
}
