/*
 * Checks the save codec in two layers. Profiles go through encodeProfile and decodeProfile and
 * must come back equal, while streams that are cut, patched or built by hand must fail with an
 * expected reason or read as stated. Stream builds small inputs record by record and parseError
 * runs them through nrbf::parse alone, below the profile rules. Other tests search encoded bytes
 * for a known sequence and overwrite it, so they depend on the writer's record layout and id
 * order. Errors are matched by fragments of their text, so rewording a message in the reader can
 * break tests here.
 */
#include "game/profile/save_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/files.h"
#include "game/profile/nrbf_reader.h"

namespace kv {
namespace {

// An unreadable file comes back as an empty string, which the decoder reports as truncated.
std::string fixture(const std::string& name) {
  return files::readFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/save/" + name).value_or("");
}

// A profile with every member set, including a week.
PlayerData richProfile() { return *decodeProfile(fixture("rich.sav")).profile; }

// Minimal hand-made streams for the reader's rules.
struct Stream {
  // Nothing checks what is appended or keeps ids and counts consistent, so a test can build
  // streams that break the rules on purpose.
  std::string b;
  Stream& u8(uint8_t v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  // Copies the host's byte order. The format is little-endian, so the result is right on a
  // little-endian host.
  Stream& i32(int32_t v) {
    char c[4];
    std::memcpy(c, &v, 4);
    b.append(c, 4);
    return *this;
  }
  // Writes the length as the format's variable-length prefix: seven bits per byte, lowest group
  // first, with the high bit set while more bytes follow. A length of 300 becomes 0xac 0x02.
  Stream& str(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    // The body runs once even for length 0, because an empty string still needs its one zero
    // length byte.
    do {
      u8(static_cast<uint8_t>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
      n >>= 7;
    } while (n);
    b.append(s);
    return *this;
  }
  // The header takes 17 bytes: the kind, then root id, header id -1 and format version 1.0 as four
  // 32-bit fields.
  Stream& header(int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
  Stream& string(int32_t id, std::string_view s) { return u8(6).i32(id).str(s); }
  // Opens the array only. The caller must follow it with records that fill n slots, where one null
  // run can fill several.
  Stream& objectArray(int32_t id, int32_t n) { return u8(16).i32(id).i32(n); }
  Stream& ref(int32_t id) { return u8(9).i32(id); }
  // Ends the message. Cases that must fail earlier can leave it out.
  Stream& end() { return u8(11); }
};

// A stream that parses gives "(parsed)", which contains none of the expected reasons, so the
// caller's check fails and its message shows why.
std::string parseError(const std::string& bytes, const nrbf::Limits& limits = {}) {
  nrbf::Graph g;
  std::string error;
  if (nrbf::parse(bytes, g, error, limits)) return "(parsed)";
  return error;
}

TEST(SaveCodec, ProfilesSurviveEncodeAndDecodeUnchanged) {
  PlayerData fresh;
  PlayerData noWeekEmptyLists;
  noWeekEmptyLists.shopElements.clear();
  noWeekEmptyLists.statItems["I_gem"] = -5;
  for (const PlayerData& p : {fresh, noWeekEmptyLists, richProfile()}) {
    DecodeResult r = decodeProfile(encodeProfile(p));
    ASSERT_EQ(r.status, DecodeResult::Status::Ok) << r.error;
    EXPECT_EQ(*r.profile, p);
  }
}

TEST(SaveCodec, ANullWeekIsStoredAsANullRecord) {
  PlayerData p;
  std::string bytes = encodeProfile(p);
  DecodeResult r = decodeProfile(bytes);
  ASSERT_EQ(r.status, DecodeResult::Status::Ok);
  EXPECT_FALSE(r.profile->weekChallenge);
  // The root's last member is a null record straight after the rewards reference.
  nrbf::Graph g;
  std::string error;
  ASSERT_TRUE(nrbf::parse(bytes, g, error));
  // The writer gives the root id 1. find turns a stream id into an index into objects, and the two
  // numbers need not agree.
  const auto& root = g.objects[g.find(1)];
  // The slots of all objects share one values array and each object's run starts at first.
  // PlayerData has 24 members, so the last is at offset 23.
  EXPECT_EQ(g.values[root.first + 23].kind, nrbf::Value::Null);
}

TEST(SaveCodec, WriterUsesTheLibraryAndSystemClassNamesDotNetExpects) {
  // The names below are spelled out instead of built from kLibraryName, so a change to that
  // constant fails here.
  std::string bytes = encodeProfile(richProfile());
  for (std::string_view name :
       {"Kelvora, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null",
        "System.Collections.Generic.List`1[[ShopElementData, Kelvora, Version=1.0.0.0, Culture=neutral, "
        "PublicKeyToken=null]]",
        "System.Collections.Hashtable", "ChallengeObject+Day+Challenge[]"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
}

TEST(SaveCodec, ReaderIgnoresTheLibraryName) {
  std::string bytes = encodeProfile(richProfile());
  // Same length, so every offset stays valid.
  std::string other = "Elsewhere, Version=9.9.9, Culture=neutral, PublicKeyToken=null";
  // The name sits behind a length prefix, and also inside the longer List class names. A different
  // length would make those prefixes wrong.
  ASSERT_EQ(other.size(), kLibraryName.size());
  // Ends because the replacement does not contain the name being searched for.
  for (size_t at; (at = bytes.find(kLibraryName)) != std::string::npos;) bytes.replace(at, other.size(), other);
  DecodeResult r = decodeProfile(bytes);
  ASSERT_EQ(r.status, DecodeResult::Status::Ok) << r.error;
  EXPECT_EQ(*r.profile, richProfile());
}

TEST(SaveCodec, DamagedFilesAreRejectedWithAClearReason) {
  const std::string rich = fixture("rich.sav");
  // Stops here if the fixture could not be read, before the fixed offsets below are used.
  ASSERT_GT(rich.size(), 4000u);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  std::string flippedKind = rich;
  // Offset 17 is the first byte after the header, and 0x3c is the 60 named in the expected
  // message.
  flippedKind[17] = 0x3c;  // the library record
  std::string untyped = rich;
  // Skips the header, then the library record's kind, 32-bit id, length prefix and name. The name
  // is 62 bytes, under 128, so its prefix is one byte and the root record starts at 85.
  size_t root = 17 + 1 + 4 + 1 + kLibraryName.size();  // the root class record
  ASSERT_EQ(untyped[root], 5);
  // Kind 5 is a class with member types and kind 3 the same without them. The types are needed to
  // know how to read the values that follow.
  untyped[root] = 3;
  std::string hugeString = rich;
  size_t name = hugeString.find("Ñandú");
  ASSERT_NE(name, std::string::npos);
  // The byte before the text is its one-byte length prefix. The five bytes put in its place encode
  // 2147483647, so the limit must stop the read before the length is used.
  hugeString.replace(name - 1, 1, "\xff\xff\xff\xff\x07");
  Case cases[] = {
      {"empty", "", "truncated"},
      {"not a stream", "PK\x03\x04 zip", "does not start with a serialisation header"},
      {"cut after the header", rich.substr(0, 17), "truncated"},
      {"cut in the middle", rich.substr(0, rich.size() / 2), "truncated"},
      {"cut before the message end", rich.substr(0, rich.size() - 1), "truncated"},
      {"flipped record kind", flippedKind, "unknown record kind 60"},
      {"class without member types", untyped, "without member types"},
      {"huge declared length", hugeString, "exceeds the limit"},
  };
  for (const auto& c : cases) {
    DecodeResult r = decodeProfile(c.bytes);
    EXPECT_EQ(r.status, DecodeResult::Status::Error) << c.what;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    // Each of these errors must also say where in the input it arose.
    EXPECT_NE(r.error.find("at byte "), std::string::npos) << c.what << ": " << r.error;
  }
}

// Statistics as the .NET serializer writes a table someone filled with other kinds
// (made by rewriting the Int32 values of one of our files), and bytes after the end.
std::string withOtherStatKinds() {
  PlayerData p;
  const char* keys[] = {"a", "b", "c", "d", "e", "f", "g"};
  // Seven different values, 101 to 107, let swap find each entry by its value without depending on
  // the order the table is written in.
  for (int i = 0; i < 7; ++i) p.statItems[keys[i]] = 101 + i;
  std::string b = encodeProfile(p);
  // Replaces a whole value record, and the new one may have another length: the null shrinks six
  // bytes to one. That works because records refer to each other by id and not by position.
  auto swap = [&](int value, const std::string& with) {
    // Kind 8 is a typed primitive and type 8 is Int32, so 101 is stored as 08 08 65 00 00 00.
    std::string was("\x08\x08", 2);
    was.append(reinterpret_cast<const char*>(&value), 4);
    size_t at = b.find(was);
    ASSERT_NE(at, std::string::npos) << value;
    b.replace(at, was.size(), with);
  };
  auto bytes = [](const auto& v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
  swap(101, "\x08\x09" + bytes(int64_t{7}));                 // Int64 7
  swap(102, "\x08\x07" + bytes(int16_t{-3}));                // Int16 -3
  // A string record needs an id of its own, as duplicates are rejected. 9999 is far above the ids
  // of so small a file.
  swap(103, std::string("\x06", 1) + bytes(int32_t{9999}) + "\x02x3");  // the text "x3"
  swap(104, "\x08\x06" + bytes(2.5));                        // Double 2.5
  swap(105, "\x0a");                                         // null
  // A decimal is stored as text with a length prefix, here 2 and then "12".
  swap(106, std::string("\x08\x05\x02") + "12");             // Decimal 12
  swap(107, "\x08\x0f" + bytes(uint32_t{4000000000u}));      // UInt32 past Int32
  return b + "\x00\x00trailing";
}

TEST(SaveCodec, WhatTheStandardReaderAcceptsReadsAndIsKept) {
  std::string bytes = withOtherStatKinds();
  DecodeResult r = decodeProfile(bytes);
  ASSERT_EQ(r.status, DecodeResult::Status::Ok) << r.error;
  PlayerData p = *r.profile;
  // None of the seven is an Int32 any more, so all of them move to otherStatItems.
  EXPECT_TRUE(p.statItems.empty());
  ASSERT_EQ(p.otherStatItems.size(), 7u);
  using nrbf::Prim;
  EXPECT_EQ(p.otherStatItems["a"].kind, Prim::Int64);
  EXPECT_EQ(p.otherStatItems["c"].text, "x3");
  EXPECT_EQ(p.otherStatItems["e"].kind, Prim::Null);
  EXPECT_EQ(p.otherStatItems["f"].text, "12");

  // Written back as read: same kinds, same values, and the file reads the same again.
  DecodeResult again = decodeProfile(encodeProfile(p));
  ASSERT_EQ(again.status, DecodeResult::Status::Ok) << again.error;
  EXPECT_EQ(*again.profile, p);

  // Counting goes through the stored value's text: whole numbers count on as Int32,
  // the rest stays as it is and only that operation fails.
  struct Case {
    const char* key;
    bool counts;
    // Checked only when counts is true: 7 becomes 8, -3 becomes -2 and the decimal 12 becomes 13.
    int32_t after;
  } cases[] = {{"a", true, 8},  {"b", true, -2},  {"c", false, 0}, {"d", false, 0},
               {"e", false, 0}, {"f", true, 13},  {"g", false, 0}};
  for (const auto& c : cases) {
    StoredValue before = p.otherStatItems[c.key];
    EXPECT_EQ(p.increaseStatItem(c.key), c.counts) << c.key;
    if (c.counts) {
      EXPECT_EQ(p.statItems[c.key], c.after) << c.key;
      // A counted entry moves from one table to the other, so a key is never left in both.
      EXPECT_FALSE(p.otherStatItems.count(c.key)) << c.key;
    } else {
      // A refused count must leave the stored value untouched and must not create an Int32 entry
      // beside it.
      EXPECT_EQ(p.otherStatItems[c.key], before) << c.key;
      EXPECT_FALSE(p.statItems.count(c.key)) << c.key;
      EXPECT_FALSE(p.decreaseStatItem(c.key)) << c.key;
    }
  }
  EXPECT_TRUE(p.increaseStatItem("new"));
  // By now the profile holds converted, new and unconverted entries together, and the mix must
  // survive a round trip.
  EXPECT_EQ(decodeProfile(encodeProfile(p)).profile, p);

  // A table value that is an object (here the profile itself) is still refused.
  PlayerData one;
  one.statItems["k"] = 555;
  std::string objectValue = encodeProfile(one);
  int32_t v = 555;
  size_t at = objectValue.find(std::string("\x08\x08", 2) + std::string(reinterpret_cast<const char*>(&v), 4));
  ASSERT_NE(at, std::string::npos);
  // Puts a reference to object 1, the root, where the number was. The explicit length 5 is needed
  // because the literal contains zero bytes.
  objectValue.replace(at, 6, std::string("\x09\x01\x00\x00\x00", 5));
  DecodeResult bad = decodeProfile(objectValue);
  EXPECT_EQ(bad.status, DecodeResult::Status::Error);
  EXPECT_NE(bad.error.find("the value of \"k\" is an object"), std::string::npos) << bad.error;
}

// Numeric kinds keep their raw bits in the second field and textForm interprets them by kind: 0xff
// as an SByte is -1, and 0x40a00000 as a Single is 5. Surrounding spaces stay in the text but do
// not stop it from reading as a number.
TEST(StoredValue, TextFormsReadAsTheCountersDo) {
  using nrbf::Prim;
  struct Case {
    StoredValue v;
    const char* text;
    std::optional<int32_t> number;
  } cases[] = {
      {{Prim::Boolean, 1, ""}, "True", std::nullopt},
      {{Prim::SByte, 0xff, ""}, "-1", -1},
      {{Prim::UInt64, 18446744073709551615ull, ""}, "18446744073709551615", std::nullopt},
      {{Prim::Int64, static_cast<uint64_t>(int64_t{-2147483648}), ""}, "-2147483648", INT32_MIN},
      {{Prim::Single, 0x40a00000u, ""}, "5", 5},  // 5.0f
      {{Prim::Char, '7', ""}, "7", 7},
      {{Prim::String, 0, " 42 "}, " 42 ", 42},
      {{Prim::String, 0, "4x"}, "4x", std::nullopt},
      {{Prim::Null, 0, ""}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.textForm(), c.text);
    EXPECT_EQ(parseDecimalInt32(c.v.textForm()), c.number) << c.text;
  }
}

TEST(NrbfReader, StructuralRulesOfTheStream) {
  struct Case {
    const char* what;
    Stream s;
    const char* reason;
  };
  Stream deep;
  deep.header();
  // Each array's single slot holds the next array, so 40 of them nest past the limit of 32. The
  // error comes before the input runs out, so no end record is needed.
  for (int i = 1; i <= 40; ++i) deep.objectArray(i, 1);
  Case cases[] = {
      {"duplicate id", Stream().header().string(1, "a").string(1, "b").end(), "duplicate object id 1"},
      {"dangling reference", Stream().header().objectArray(1, 1).ref(5).end(), "reference to object 5"},
      {"missing root", Stream().header(2).string(1, "a").end(), "root object 2 is missing"},
      {"bad UTF-8", Stream().header().string(1, "\xc3\x28").end(), "not valid UTF-8"},
      {"overlong UTF-8", Stream().header().string(1, "\xc0\xaf").end(), "not valid UTF-8"},
      {"UTF-16 surrogate", Stream().header().string(1, "\xed\xa0\x80").end(), "not valid UTF-8"},
      {"unknown record", Stream().header().u8(0x33), "unknown record kind 51"},
      {"value at top level", Stream().header().ref(1), "unexpected record kind 9 at top level"},
      {"huge array", Stream().header().objectArray(1, 0x7fffffff), "array length 2147483647 exceeds the limit"},
      {"negative array", Stream().header().objectArray(1, -1), "array length is negative"},
      {"null run too long", Stream().header().objectArray(1, 2).u8(13).u8(5).end(), "null run of 5 does not fit"},
      {"nesting", deep, "nested deeper than 32"},
      {"id zero", Stream().header(0).string(0, "a").end(), "object id 0"},
      {"undefined library",
       Stream().header().u8(5).i32(1).str("Skill").i32(0).i32(7), "library 7, which is not defined"},
      {"metadata of nothing", Stream().header().u8(1).i32(1).i32(9), "not an earlier class record"},
      {"bad version", Stream().u8(0).i32(1).i32(-1).i32(2).i32(0), "unsupported format version 2.0"},
      {"overlong length prefix", Stream().header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x7f),
       "malformed length"},
  };
  for (const auto& c : cases) {
    std::string e = parseError(c.s.b);
    EXPECT_NE(e.find(c.reason), std::string::npos) << c.what << ": " << e;
  }
  // Null runs declare many slots in few bytes; the total is what bounds memory.
  Stream nulls;
  nulls.header().objectArray(1, 5);
  // Each inner array costs 14 bytes, a 9-byte array record and a 5-byte null run, yet declares
  // 65536 slots. Five of them make 327680, over the total of 262144, though each length passes on
  // its own.
  for (int i = 2; i <= 6; ++i) nulls.u8(16).i32(i).i32(65536).u8(14).i32(65536);
  EXPECT_NE(parseError(nulls.end().b).find("more than 262144 values"), std::string::npos) << parseError(nulls.b);

  nrbf::Limits few;
  // Three strings alone would not exceed a limit of 3, so the header or the end record must count
  // as well.
  few.maxRecords = 3;
  EXPECT_NE(parseError(Stream().header().string(1, "a").string(2, "b").string(3, "c").end().b, few)
                .find("more than 3 records"),
            std::string::npos);
}

TEST(NrbfReader, ForwardReferencesSparseIdsAndNullRunsAreFine) {
  // Root array refers forward to objects defined later, with ids far apart, and ends in
  // a run of nulls.
  Stream s;
  // The six slots are three references, a run of two nulls (kind 13, with a one-byte count) and a
  // single null (kind 10). Object 900 is referred to twice but defined once.
  s.header(7).objectArray(7, 6).ref(900).ref(-3).ref(900).u8(13).u8(2).u8(10);
  s.string(900, "later").string(-3, "negative ids are for inline values").end();
  nrbf::Graph g;
  std::string error;
  ASSERT_TRUE(nrbf::parse(s.b, g, error)) << error;
  const auto& root = g.objects[g.find(7)];
  ASSERT_EQ(root.count, 6u);
  // A resolved reference holds an index into objects, not the stream id, so it is used directly
  // without find.
  EXPECT_EQ(g.view(g.objects[g.values[root.first + 1].object].text),
            "negative ids are for inline values");
  for (int i = 3; i < 6; ++i) EXPECT_EQ(g.values[root.first + i].kind, nrbf::Value::Null);
  EXPECT_EQ(decodeProfile(s.b).rootClass, "an array");
}

TEST(SaveCodec, ProfileLevelRulesNameTheMember) {
  std::string fresh = encodeProfile(PlayerData{});
  // Replaces the first match only, and decodes even when nothing matched, so the caller's own
  // check then fails too.
  auto patched = [&](std::string_view from, std::string_view to) {
    std::string b = fresh;
    size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) b.replace(at, from.size(), to);
    return decodeProfile(b);
  };
  // Member names are length-prefixed, so "\x05level" is the member and not a value.
  EXPECT_NE(patched("\x05level", "\x05lavel").error.find("unexpected member \"lavel\""), std::string::npos);
  // playerName's binary type String (1) becomes Object (2); its value still parses.
  std::string types = std::string("\x00\x01\x01\x01\x01\x00", 6);
  auto r = patched(types, std::string("\x00\x02\x01\x01\x01\x00", 6));
  EXPECT_NE(r.error.find("PlayerData\".playerName: wrong member type"), std::string::npos) << r.error;

  // The only shop element refers back to its own list: a cycle where none can be.
  std::string marker = std::string("\x0fShopElementData\x02\x00\x00\x00\x09", 21);
  size_t at = fresh.find(marker);
  ASSERT_NE(at, std::string::npos);
  std::string cyclic = fresh;
  int32_t listId = 4;  // root 1, library 2, the empty string 3, then the shop list
  // The marker ends with the reference's kind byte 9, so the next four bytes are the id it points
  // to. Overwriting them in place leaves the rest of the stream as it was.
  std::memcpy(&cyclic[at + marker.size()], &listId, 4);
  r = decodeProfile(cyclic);
  EXPECT_NE(r.error.find("reference cycle through object 4"), std::string::npos) << r.error;

  Stream wrongCount;
  // A library record with id 2, then a PlayerData class whose one member, level, is a primitive
  // (0) of type Int32 (8). The member itself is valid, so only the count can be refused.
  wrongCount.header().u8(12).i32(2).str("Kelvora").u8(5).i32(1).str("PlayerData").i32(1).str("level").u8(0).u8(8);
  wrongCount.i32(2).i32(3).end();
  r = decodeProfile(wrongCount.b);
  EXPECT_NE(r.error.find("\"PlayerData\" has 1 members, expected 24"), std::string::npos) << r.error;
}

TEST(SaveCodec, RoundTripOfAWeekKeepsDateKinds) {
  PlayerData p;
  ChallengeObject w;
  w.endDate = {ticksOfDate({2026, 12, 27}), DateTime::Local};
  w.week[0].date = {123, DateTime::Utc};
  // The serialized form packs the ticks and the kind into one 64-bit value, so the largest tick
  // count shows that neither disturbs the other.
  w.week[1].date = {DateTime::kMaxTicks, DateTime::LocalAmbiguous};
  w.week[2].challenges[1] = {};
  w.week[2].challenges[1].type = "3-crystalBlue";
  p.weekChallenge = w;
  EXPECT_EQ(*decodeProfile(encodeProfile(p)).profile, p);
}

}  // namespace
}  // namespace kv
