/*
 * Converts a player profile to and from the binary stream of .NET's BinaryFormatter. For reading,
 * nrbf::parse builds a graph and a Decoder walks it from the root, checking class records against
 * the field tables below and then reading members by field number. A mismatch is thrown as a
 * Failure, which decodeProfile turns into an error text. For writing, an Encoder emits the root
 * record, queues the objects it refers to under fresh ids and drains that queue in order. Both
 * directions depend on the order of the field tables, so a change there must be matched in the
 * Decoder's indices and the Encoder's writes.
 */
#include "game/profile/save_codec.h"

#include <array>
#include <cstring>

namespace kv {

using nrbf::BinType;
using nrbf::ClassMeta;
using nrbf::Graph;
using nrbf::Object;
using nrbf::Prim;
using nrbf::Value;

namespace {

// ---------------------------------------------------------------------------------
// Layouts of the stored classes, shared by the reader's checks and the writer.

enum class Want : uint8_t { Prim, String, List, Table, Class, ClassArray, ObjectArray, NullSlot };

// One member of a stored class. Its position in the table is the field number the Decoder reads by
// and the place the Encoder writes it at.
struct Field {
  std::string_view name;
  Want want;
  // Has a meaning only for Want::Prim; the other kinds leave it at Null.
  Prim prim = Prim::Null;
  std::string_view cls = {};  // List: element class; Class: class; ClassArray: element class
};

// The values index kSchemaInfo, so both must keep the same order; kSchemas is the number of
// entries.
enum Schema : uint8_t { kPlayer, kShopElement, kSkill, kReward, kWeek, kDay, kChallenge, kList, kTable, kSchemas };

constexpr std::string_view kTableClass = "System.Collections.Hashtable";
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kWeekClass = "ChallengeObject";
constexpr std::string_view kDayClass = "ChallengeObject+Day";
constexpr std::string_view kChallengeClass = "ChallengeObject+Day+Challenge";

// player() reads these by number, counted from 0: level is 6, livesRefillTime 8, shopElements 18,
// weekChallenge 23. Encoder::run writes the values in the same order without naming them, so
// inserting a field shifts all later numbers in both places.
const Field kPlayerFields[] = {
    {"cloudLastSavedDate", Want::Prim, Prim::Int64},
    {"playerName", Want::String},
    {"lastMail", Want::String},
    {"mail", Want::String},
    {"password", Want::String},
    {"experience", Want::Prim, Prim::Int64},
    {"level", Want::Prim, Prim::Int32},
    {"livesNumber", Want::Prim, Prim::Int32},
    {"livesRefillTime", Want::Prim, Prim::Int64},
    {"stars", Want::Prim, Prim::Int32},
    {"coins", Want::Prim, Prim::Int32},
    {"boosterJump", Want::Prim, Prim::Int32},
    {"boosterSpeed", Want::Prim, Prim::Int32},
    {"boosterShield", Want::Prim, Prim::Int32},
    {"roundsWithoutGift", Want::Prim, Prim::Int32},
    {"roundsWining", Want::Prim, Prim::Int32},
    {"roundsLosing", Want::Prim, Prim::Int32},
    {"difficulty", Want::Prim, Prim::Int32},
    {"shopElements", Want::List, Prim::Null, "ShopElementData"},
    {"skills", Want::List, Prim::Null, "Skill"},
    {"statItems", Want::Table},
    {"social", Want::Table},
    {"rewards", Want::List, Prim::Null, "RewardObject"},
    {"weekChallenge", Want::Class, Prim::Null, kWeekClass},
};
const Field kShopElementFields[] = {
    {"id", Want::String}, {"groupId", Want::String}, {"selected", Want::Prim, Prim::Boolean}};
const Field kSkillFields[] = {{"id", Want::Prim, Prim::Int32},
                              {"level", Want::Prim, Prim::Int32},
                              {"price", Want::Prim, Prim::Int32},
                              {"description", Want::String},
                              {"value", Want::Prim, Prim::Single}};
const Field kRewardFields[] = {
    {"id", Want::Prim, Prim::Int32}, {"score", Want::Prim, Prim::Int32}, {"active", Want::Prim, Prim::Int32}};
const Field kWeekFields[] = {{"week", Want::ClassArray, Prim::Null, kDayClass},
                             {"endDate", Want::Prim, Prim::DateTime},
                             {"stars", Want::Prim, Prim::Int32},
                             {"rewardExperience", Want::Prim, Prim::Int32},
                             {"rewardCoins", Want::Prim, Prim::Int32}};
const Field kDayFields[] = {{"challenges", Want::ClassArray, Prim::Null, kChallengeClass},
                            {"completed", Want::Prim, Prim::Boolean},
                            {"gone", Want::Prim, Prim::Boolean},
                            {"date", Want::Prim, Prim::DateTime}};
const Field kChallengeFields[] = {
    {"type", Want::String}, {"goalValue", Want::Prim, Prim::Int32}, {"currentValue", Want::Prim, Prim::Int32}};
// The element class of a list is checked against the member that holds it.
const Field kListFields[] = {
    {"_items", Want::ClassArray}, {"_size", Want::Prim, Prim::Int32}, {"_version", Want::Prim, Prim::Int32}};
// table() reads fields 2 and 3 (the two null slots), 5 (Keys) and 6 (Values) by number.
const Field kTableFields[] = {{"LoadFactor", Want::Prim, Prim::Single},   {"Version", Want::Prim, Prim::Int32},
                              {"Comparer", Want::NullSlot},               {"HashCodeProvider", Want::NullSlot},
                              {"HashSize", Want::Prim, Prim::Int32},      {"Keys", Want::ObjectArray},
                              {"Values", Want::ObjectArray}};

struct SchemaInfo {
  std::string_view cls;  // empty for lists (their name carries the element)
  const Field* fields;
  uint32_t count;
};

// Takes the count from the array type, so it can't drift from the table. Only a pointer is kept,
// so the table must have static lifetime.
template <size_t N>
constexpr SchemaInfo info(std::string_view cls, const Field (&f)[N]) {
  return {cls, f, static_cast<uint32_t>(N)};
}

const SchemaInfo kSchemaInfo[kSchemas] = {
    info("PlayerData", kPlayerFields),  info("ShopElementData", kShopElementFields),
    info("Skill", kSkillFields),        info("RewardObject", kRewardFields),
    info(kWeekClass, kWeekFields),      info(kDayClass, kDayFields),
    info(kChallengeClass, kChallengeFields), info({}, kListFields),
    info(kTableClass, kTableFields),
};
// Equals the length of kPlayerFields, the longest table. A longer one needs a larger value here,
// and past 32 fields also a wider `seen` mask in layout().
constexpr uint32_t kMaxFields = 24;

// "System.Collections.Generic.List`1[[Skill, Any, Version=...]]" -> "Skill"; empty if
// the name is not a list of one class.
std::string_view listElement(std::string_view name) {
  // The length test comes before the suffix test, so the closing brackets can't overlap the prefix
  // and the substr below can't start past the end.
  if (name.substr(0, kListPrefix.size()) != kListPrefix || name.size() < kListPrefix.size() + 2 ||
      name.substr(name.size() - 2) != "]]")
    return {};
  std::string_view inner = name.substr(kListPrefix.size(), name.size() - kListPrefix.size() - 2);
  // Without a comma, find returns npos and the whole inner text is the element name.
  return inner.substr(0, inner.find(','));
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Equality of short names without a library call per comparison.
inline bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// ---------------------------------------------------------------------------------
// Reading: walk the parsed graph from the root, checking every class, member and type.

struct Failure {
  // Complete text for the caller; decodeProfile copies it into the result's error.
  std::string message;
};

// Serves one graph, which must outlive it. The working buffers belong to the thread, so a second
// Decoder on the same thread must not be created while the first is still reading.
class Decoder {
 public:
  explicit Decoder(const Graph& g) : g_(g), layouts_(buffers().layouts), state_(buffers().state) {
    // One layout per class record and one mark per object. Refilling them clears whatever an
    // earlier decode left, including marks or layouts from a different graph.
    layouts_.assign(g.classes.size(), Layout{});
    state_.assign(g.objects.size(), 0);
  }

  PlayerData player(const Object& root) {
    Enter guard(*this, root);
    // The reference stays valid through the nested reads below, because layouts_ is sized in the
    // constructor and not resized while walking.
    const auto& m = layout(root, kPlayer, "the root");
    PlayerData p;
    p.cloudLastSavedDate = i64(root, m, 0);
    p.playerName = str(root, m, 1);
    p.lastMail = str(root, m, 2);
    p.mail = str(root, m, 3);
    p.password = str(root, m, 4);
    p.experience = i64(root, m, 5);
    // Targets for fields 6 to 17 in table order. The nullptr stands at field 8, livesRefillTime,
    // which is 64 bits wide and is read separately.
    int32_t* ints[] = {&p.level,        &p.livesNumber,       nullptr,         &p.stars,
                       &p.coins,        &p.boosterJump,       &p.boosterSpeed, &p.boosterShield,
                       &p.roundsWithoutGift, &p.roundsWining, &p.roundsLosing, &p.difficulty};
    for (int i = 0; i < 12; ++i)
      if (ints[i]) *ints[i] = i32(root, m, 6 + i);
    p.livesRefillTime = i64(root, m, 8);
    // Drops anything a default PlayerData holds here, so the elements come from the stream alone,
    // even when the list is null and the callback never runs.
    p.shopElements.clear();
    list(value(root, m, 18), "ShopElementData", kShopElement, "shopElements", [&](const Object& o, const Layout& l) {
      p.shopElements.emplace_back(str(o, l, 0), str(o, l, 1), boolean(o, l, 2));
    });
    list(value(root, m, 19), "Skill", kSkill, "skills", [&](const Object& o, const Layout& l) {
      Skill s;
      s.id = i32(o, l, 0);
      s.level = i32(o, l, 1);
      s.price = i32(o, l, 2);
      s.description = str(o, l, 3);
      s.value = f32(o, l, 4);
      p.skills.push_back(std::move(s));
    });
    // Int32 entries land in the first map and all other kept values in the second, so writing the
    // profile again can restore both.
    table(value(root, m, 20), "statItems", p.statItems, p.otherStatItems);
    table(value(root, m, 21), "social", p.social, p.otherSocial);
    list(value(root, m, 22), "RewardObject", kReward, "rewards", [&](const Object& o, const Layout& l) {
      RewardObject r;
      r.id = i32(o, l, 0);
      r.score = i32(o, l, 1);
      r.active = i32(o, l, 2);
      p.rewards.push_back(r);
    });
    // A null leaves weekChallenge as PlayerData initialised it.
    if (const Object* w = object(value(root, m, 23), "weekChallenge")) p.weekChallenge = week(*w);
    return p;
  }

 private:
  struct Layout {
    // Negative until the record has been checked; afterwards the Schema it was checked as.
    int8_t schema = -1;
    // value() adds this position to the object's first value index.
    std::array<uint16_t, kMaxFields> at{};  // schema field -> member position
  };

  // Marks an object as being read, so a reference back to it is caught as a cycle.
  struct Enter {
    // The index comes from pointer subtraction, so the object must be an element of the graph's
    // own vector and not a copy.
    Enter(Decoder& d, const Object& o) : d(d), i(static_cast<size_t>(&o - d.g_.objects.data())) {
      // If this throws, the destructor of this guard does not run, and the mark stays with the
      // outer guard that set it.
      if (d.state_[i]) throw Failure{"reference cycle through object " + std::to_string(o.id)};
      d.state_[i] = 1;
    }
    // Clearing the mark on the way out limits the test to the current path: an object referred to
    // twice side by side is read twice, and only one that contains itself is refused.
    ~Enter() { d.state_[i] = 0; }
    Decoder& d;
    size_t i;
  };

  [[noreturn]] static void fail(std::string m) { throw Failure{std::move(m)}; }

  // Checks once per class record that its members are exactly the schema's, by name,
  // in any order, each with the right binary type.
  const Layout& layout(const Object& o, Schema s, const char* what) {
    const SchemaInfo& si = kSchemaInfo[s];
    if (o.kind != Object::Class) fail(std::string(what) + ": expected a class record");
    const ClassMeta& c = g_.classes[o.meta];
    Layout& l = layouts_[o.meta];
    // Checked earlier in this decode under the same schema, which is the usual case for the second
    // and later objects of a class.
    if (l.schema == s) return l;
    // Metadata seen in an earlier stream (the same writer writes the same bytes every
    // time) was checked then.
    for (const auto& k : buffers().known)
      if (k.layout.schema == s && k.bytes == c.bytes) return l = k.layout;
    // A schema that is set at this point is a different one, so the record is being used in two
    // roles and is refused. For lists only the outer type is tested here; list() compares the
    // element class.
    if (l.schema >= 0 || (s != kList && c.name != si.cls) || (s == kList && listElement(c.name).empty()))
      fail(std::string(what) + ": expected class " + (s == kList ? std::string("List") : quoted(si.cls)) + ", found " +
           quoted(c.name));
    // An equal count also keeps i inside Layout::at, since no table is longer than kMaxFields.
    if (c.memberCount != si.count)
      fail(quoted(c.name) + " has " + std::to_string(c.memberCount) + " members, expected " +
           std::to_string(si.count));
    // One bit per schema field. A field matched twice is refused, and together with the equal
    // count this means that no field is left without a position.
    uint32_t seen = 0;
    for (uint32_t i = 0; i < c.memberCount; ++i) {
      const nrbf::Member& m = g_.member(c, i);
      // Writers keep declaration order, so try the member's own position first.
      uint32_t f = i < si.count && same(si.fields[i].name, m.name) ? i : 0;
      if (f != i)
        while (f < si.count && !same(si.fields[f].name, m.name)) ++f;
      if (f == si.count || (seen & (1u << f)))
        fail(quoted(c.name) + ": unexpected member " + quoted(m.name));
      seen |= 1u << f;
      // The element class is passed only for lists, whose shared field table leaves the class of
      // _items open.
      if (!typeMatches(si.fields[f], m, s == kList ? listElement(c.name) : std::string_view{}))
        fail(quoted(c.name) + "." + std::string(m.name) + ": wrong member type (" + nrbf::binTypeName(m.type) +
             (m.type == BinType::Primitive ? std::string(" ") + nrbf::primName(m.prim) : "") +
             (m.className.empty() ? "" : " " + quoted(m.className)) + ")");
      l.at[f] = static_cast<uint16_t>(i);
    }
    // Set last, so a record that fails partway is never marked as checked.
    l.schema = s;
    auto& known = buffers().known;
    // The limit bounds the memory held by each thread. Once it is reached, further classes are
    // checked again in each decode instead of being remembered.
    if (known.size() < 32) known.push_back({std::string(c.bytes), l});
    return l;
  }

  static bool typeMatches(const Field& f, const nrbf::Member& m, std::string_view listElem) {
    switch (f.want) {
      case Want::Prim: return m.type == BinType::Primitive && m.prim == f.prim;
      case Want::String: return m.type == BinType::String;
      // Compares only the element class, so the assembly name and version inside the generic type
      // name do not matter.
      case Want::List: return m.type == BinType::SystemClass && listElement(m.className) == f.cls;
      case Want::Table: return m.type == BinType::SystemClass && m.className == kTableClass;
      case Want::Class: return m.type == BinType::Class && m.className == f.cls;
      case Want::ClassArray: {
        std::string_view elem = f.cls.empty() ? listElem : f.cls;
        // Matches the element name followed by \"[]\", as in Skill[], by parts, which avoids
        // building a string for the comparison.
        return m.type == BinType::Class && m.className.size() == elem.size() + 2 &&
               m.className.substr(0, elem.size()) == elem && m.className.substr(elem.size()) == "[]";
      }
      case Want::ObjectArray: return m.type == BinType::ObjectArray;
      // The declared type may be any reference kind; table() then insists that the value itself is
      // null.
      case Want::NullSlot: return m.type != BinType::Primitive && m.type != BinType::PrimitiveArray;
    }
    return false;
  }

  // The layout must be the one of the object's own class record, otherwise the position points at
  // an unrelated value.
  const Value& value(const Object& o, const Layout& l, int f) const { return g_.values[o.first + l.at[f]]; }
  int32_t i32(const Object& o, const Layout& l, int f) const {
    // Takes the low 32 bits and reinterprets them, so 0xffffffff becomes -1 whatever the upper
    // half holds.
    return static_cast<int32_t>(static_cast<uint32_t>(value(o, l, f).bits));
  }
  int64_t i64(const Object& o, const Layout& l, int f) const { return static_cast<int64_t>(value(o, l, f).bits); }
  float f32(const Object& o, const Layout& l, int f) const {
    uint32_t b = static_cast<uint32_t>(value(o, l, f).bits);
    float v;
    // Copies the bit pattern; a cast from the integer would convert its numeric value instead.
    std::memcpy(&v, &b, 4);
    return v;
  }
  bool boolean(const Object& o, const Layout& l, int f) const {
    uint64_t b = value(o, l, f).bits;
    // Bytes above 1 are refused rather than read as true, so writing the flag back can't change it
    // silently.
    if (b > 1) fail("Boolean member " + quoted(kSchemaInfo[l.schema].fields[f].name) + " holds " + std::to_string(b));
    return b == 1;
  }
  DateTime date(const Object& o, const Layout& l, int f) const { return DateTime::fromRaw(value(o, l, f).bits); }

  // The object a value stands for; nullptr for a null.
  const Object* object(const Value& v, const char* what) const {
    // Only the primitive case leaves the switch and reaches the failure below.
    switch (v.kind) {
      case Value::Null: return nullptr;
      case Value::Inline: return &g_.objects[v.object];
      case Value::Ref: return &g_.objects[v.object];  // resolved by the parser
      case Value::Primitive: break;
    }
    fail(std::string(what) + ": expected an object, found a " + nrbf::primName(v.prim) + " value");
  }

  // A string member; a null string reads as empty.
  std::string str(const Object& o, const Layout& l, int f) const {
    // data() can serve as a C string here because the names in the field tables are whole string
    // literals.
    const Object* s = object(value(o, l, f), kSchemaInfo[l.schema].fields[f].name.data());
    if (!s) return {};
    if (s->kind != Object::String) fail(quoted(kSchemaInfo[l.schema].fields[f].name) + ": expected a string");
    // Makes a copy, so the profile does not depend on the graph, which the next decode on this
    // thread reuses.
    return std::string(g_.view(s->text));
  }

  // The array held by a value: one of class `elem`, or of objects when elem is empty.
  const Object& array(const Value& v, std::string_view elem, const char* what, const char* member) {
    const Object* a = object(v, what);
    // Unlike a null list or table, a null array inside one is an error, so callers can use the
    // returned reference without a test.
    if (!a) fail(std::string(what) + member + " is null");
    // Arrays of a game class carry a class name to compare, while the Keys and Values of a table
    // are plain object arrays without one.
    bool ok = a->kind == Object::Array &&
              (elem.empty() ? a->elemType == BinType::Object : a->elemType == BinType::Class && g_.view(a->elemClass) == elem);
    if (!ok)
      fail(std::string(what) + member + ": expected an array of " +
           (elem.empty() ? std::string("objects") : quoted(elem)));
    return *a;
  }

  // Calls `each` with the object and its checked layout for every element in use. The list, its
  // array and the element stay marked during the call, so a cycle through any of them is caught.
  template <typename Fn>
  void list(const Value& v, std::string_view elem, Schema elemSchema, const char* what, Fn&& each) {
    const Object* lo = object(v, what);
    if (!lo) return;  // a null list reads as empty
    Enter guard(*this, *lo);
    const Layout& l = layout(*lo, kList, what);
    // layout() accepts a list of any class, so the element is compared here, before _items is read
    // as an array of that class.
    if (listElement(g_.classes[lo->meta].name) != elem)
      fail(std::string(what) + ": expected a list of " + quoted(elem) + ", found " + quoted(g_.classes[lo->meta].name));
    const Object& items = array(value(*lo, l, 0), elem, what, "._items");
    int32_t size = i32(*lo, l, 1);
    // The negative case is tested first, which makes the cast exact. _items may be longer than
    // _size: size 5 with capacity 8 reads five slots and ignores the other three, while size 5
    // with capacity 4 fails.
    if (size < 0 || static_cast<uint32_t>(size) > items.count)
      fail(std::string(what) + ": size " + std::to_string(size) + " does not fit its capacity " +
           std::to_string(items.count));
    Enter arrayGuard(*this, items);
    for (int32_t i = 0; i < size; ++i) {
      const Object* e = object(g_.values[items.first + static_cast<uint32_t>(i)], what);
      // Slots below _size must hold objects; null is expected only in the spare capacity behind
      // them.
      if (!e) fail(std::string(what) + ": element " + std::to_string(i) + " is null");
      Enter elemGuard(*this, *e);
      const Layout& el = layout(*e, elemSchema, what);
      each(*e, el);
    }
  }

  // Int32 values go to `out`; any other primitive, a text or a null is kept in `others`
  // as it is (the .NET reader takes them all).
  void table(const Value& v, const char* what, std::map<std::string, int32_t>& out,
             std::map<std::string, StoredValue>& others) {
    const Object* t = object(v, what);
    if (!t) return;  // a null table reads as empty
    Enter guard(*this, *t);
    // LoadFactor, Version and HashSize are checked for their type only. Their values are not used,
    // and the writer works out its own.
    const Layout& l = layout(*t, kTable, what);
    if (value(*t, l, 2).kind != Value::Null || value(*t, l, 3).kind != Value::Null)
      fail(std::string(what) + ": custom key comparers are not supported");
    const Object& keys = array(value(*t, l, 5), {}, what, ".Keys");
    const Object& vals = array(value(*t, l, 6), {}, what, ".Values");
    // Keys and values are parallel arrays joined by index, so unequal lengths would leave an entry
    // without a partner.
    if (keys.count != vals.count)
      fail(std::string(what) + ": " + std::to_string(keys.count) + " keys but " + std::to_string(vals.count) +
           " values");
    for (uint32_t i = 0; i < keys.count; ++i) {
      const Object* k = object(g_.values[keys.first + i], what);
      if (!k || k->kind != Object::String) fail(std::string(what) + ": key " + std::to_string(i) + " is not a string");
      const Value& val = g_.values[vals.first + i];
      std::string key(g_.view(k->text));
      bool fresh;
      if (val.kind == Value::Primitive && val.prim == Prim::Int32) {
        // A key must be new to both maps, because they are two halves of one table.
        fresh = !others.count(key);
        // Our own files list keys in order, so the end is the usual place.
        size_t before = out.size();
        // emplace_hint returns an iterator and doesn't say whether it inserted, so the size before
        // and after tells a new key from a repeated one.
        if (fresh) out.emplace_hint(out.end(), key, static_cast<int32_t>(static_cast<uint32_t>(val.bits)));
        fresh = fresh && out.size() != before;
      } else {
        // A null value matches neither branch below and stays a default StoredValue.
        StoredValue sv;
        if (val.kind == Value::Primitive) {
          sv.kind = val.prim;
          // A decimal is kept as its text and the other primitives as raw bits, the same split
          // that storedValue() uses for writing.
          if (val.prim == Prim::Decimal)
            sv.text = std::string(g_.decimalText(val));
          else
            sv.bits = val.bits;
        } else if (const Object* o = object(val, what)) {
          if (o->kind != Object::String)
            fail(std::string(what) + ": the value of " + quoted(key) + " is " +
                 (o->kind == Object::Array ? "an array" : "an object") + ", not a number or a text");
          sv.kind = Prim::String;
          sv.text = std::string(g_.view(o->text));
        }
        // The other map is asked first; the value is moved only when the key is not an Int32 entry
        // already.
        fresh = !out.count(key) && others.emplace(key, std::move(sv)).second;
      }
      if (!fresh) fail(std::string(what) + ": duplicate key " + quoted(key));
    }
  }

  ChallengeObject week(const Object& o) {
    Enter guard(*this, o);
    const Layout& l = layout(o, kWeek, "weekChallenge");
    ChallengeObject w;
    const Object& days = array(value(o, l, 0), kDayClass, "weekChallenge", ".week");
    // The result has a fixed array of seven days, so another count can neither be stored nor
    // written back.
    if (days.count != 7) fail("the week has " + std::to_string(days.count) + " days, expected 7");
    Enter daysGuard(*this, days);
    for (uint32_t d = 0; d < 7; ++d) {
      const Object* dayObj = object(g_.values[days.first + d], "day");
      if (!dayObj) fail("day " + std::to_string(d) + " is null");
      Enter dayGuard(*this, *dayObj);
      const Layout& dl = layout(*dayObj, kDay, "day");
      // Filled in place; nothing leaves the function if a later day fails, since the throw
      // discards the whole week.
      auto& day = w.week[d];
      const Object& cs = array(value(*dayObj, dl, 0), kChallengeClass, "day", ".challenges");
      // The challenges of a day are a fixed array of three, for the same reason as the days.
      if (cs.count != 3) fail("day " + std::to_string(d) + " has " + std::to_string(cs.count) + " challenges, expected 3");
      Enter csGuard(*this, cs);
      for (uint32_t c = 0; c < 3; ++c) {
        const Object* co = object(g_.values[cs.first + c], "challenge");
        if (!co) fail("challenge " + std::to_string(c) + " of day " + std::to_string(d) + " is null");
        Enter cGuard(*this, *co);
        const Layout& cl = layout(*co, kChallenge, "challenge");
        day.challenges[c].type = str(*co, cl, 0);
        day.challenges[c].goalValue = i32(*co, cl, 1);
        day.challenges[c].currentValue = i32(*co, cl, 2);
      }
      day.completed = boolean(*dayObj, dl, 1);
      day.gone = boolean(*dayObj, dl, 2);
      day.date = date(*dayObj, dl, 3);
    }
    w.endDate = date(o, l, 1);
    w.stars = i32(o, l, 2);
    w.rewardExperience = i32(o, l, 3);
    w.rewardCoins = i32(o, l, 4);
    return w;
  }

  // Working memory kept between decodes, so a decode allocates only its result.
  struct Known {
    // An owned copy, because the entry outlives the stream it was taken from.
    std::string bytes;
    Layout layout;
  };
  struct Buffers {
    std::vector<Layout> layouts;
    std::vector<uint8_t> state;
    // Survives from one decode to the next, unlike the two vectors above, which the constructor
    // resets.
    std::vector<Known> known;  // bounded; the first classes met stay
  };
  static Buffers& buffers() {
    // One set per thread, so decodes on different threads need no lock.
    thread_local Buffers b;
    return b;
  }

  const Graph& g_;
  std::vector<Layout>& layouts_;
  std::vector<uint8_t>& state_;
};

// ---------------------------------------------------------------------------------
// Writing: breadth-first in the serializer's order. Ids are handed out as objects are
// first met; referenced objects are queued and written after the record that refers
// to them; later records of a class reuse the first one's metadata.

enum Rec : uint8_t {
  // These numbers are the record type bytes of the stream format and can't be renumbered.
  kClassWithId = 1, kSystemClassWithMembersAndTypes = 4, kClassWithMembersAndTypes = 5, kObjectString = 6,
  kBinaryArray = 7, kMemberPrimitiveTyped = 8, kMemberReference = 9, kObjectNull = 10, kMessageEnd = 11,
  kLibrary = 12, kObjectNullMultiple256 = 13, kObjectNullMultiple = 14, kArraySingleObject = 16,
};
// The root object takes id 1 and the library 2, which is why Encoder::run starts handing out ids
// at 3.
constexpr int32_t kLibraryId = 2;

void putU8(std::string& o, uint8_t v) { o.push_back(static_cast<char>(v)); }
// Copies the bytes in host order. The stream is little-endian, so the host must be too; putU64 and
// putF32 rely on the same.
void putU32(std::string& o, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  o.append(b, 4);
}
void putI32(std::string& o, int32_t v) { putU32(o, static_cast<uint32_t>(v)); }
void putU64(std::string& o, uint64_t v) {
  char b[8];
  std::memcpy(b, &v, 8);
  o.append(b, 8);
}
void putF32(std::string& o, float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  putU32(o, b);
}
// The length goes first, in groups of seven bits with the lowest group first and the high bit set
// while more follow: 300 becomes 0xac 0x02. The do-while makes an empty string write a single zero
// byte.
void putString(std::string& o, std::string_view s) {
  uint32_t n = static_cast<uint32_t>(s.size());
  do {
    uint8_t b = n & 0x7f;
    n >>= 7;
    putU8(o, b | (n ? 0x80 : 0));
  } while (n);
  o.append(s);
}

// The part of a class record after its object id, built once per class: name,
// members, binary types, their extra info and (for the game's classes) the library.
std::string classHeader(std::string_view name, const Field* fields, uint32_t n, bool system,
                        std::string_view listElem = {}) {
  // The format wants all names first, then all type bytes, then all extra info. The three loops
  // must run over the fields in the same order, or a reader would pair a name with the wrong type.
  std::string h;
  putString(h, name);
  putI32(h, static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) putString(h, fields[i].name);
  for (uint32_t i = 0; i < n; ++i) {
    BinType t = BinType::Primitive;
    switch (fields[i].want) {
      case Want::Prim: t = BinType::Primitive; break;
      case Want::String: t = BinType::String; break;
      case Want::List: case Want::Table: case Want::NullSlot: t = BinType::SystemClass; break;
      case Want::Class: case Want::ClassArray: t = BinType::Class; break;
      case Want::ObjectArray: t = BinType::ObjectArray; break;
    }
    putU8(h, static_cast<uint8_t>(t));
  }
  for (uint32_t i = 0; i < n; ++i) {
    const Field& f = fields[i];
    switch (f.want) {
      // Only some types have extra info: a primitive its type byte, a system class its name, a
      // game class its name and library id. Strings and object arrays add nothing and fall to the
      // default.
      case Want::Prim: putU8(h, static_cast<uint8_t>(f.prim)); break;
      case Want::List:
        putString(h, std::string(kListPrefix) + std::string(f.cls) + ", " + std::string(kLibraryName) + "]]");
        break;
      case Want::Table: putString(h, kTableClass); break;
      case Want::NullSlot:
        // Even a slot that is always written as null has to declare a type, here the interface of
        // the member.
        putString(h, f.name == "Comparer" ? "System.Collections.IComparer" : "System.Collections.IHashCodeProvider");
        break;
      case Want::Class:
        putString(h, f.cls);
        putI32(h, kLibraryId);
        break;
      case Want::ClassArray:
        // The list table names no class, so the element comes from the parameter: \"Skill\" gives
        // Skill[].
        putString(h, std::string(f.cls.empty() ? listElem : f.cls) + "[]");
        putI32(h, kLibraryId);
        break;
      default: break;
    }
  }
  // A system class record has no library id, and a stray one would shift all bytes after it.
  if (!system) putI32(h, kLibraryId);
  return h;
}

// Selects the branch in write() and indexes firstOfKind_. Both tables use kTableObj, so the second
// can refer to the metadata of the first; the three lists are different generic classes and need a
// kind each.
enum Kind : uint8_t {
  kShopList, kSkillList, kRewardList, kTableObj, kWeekObj,
  kShopItems, kSkillItems, kRewardItems, kTableKeys, kTableValues, kDays, kChallenges,
  kShopObj, kSkillObj, kRewardObj, kDayObj, kChallengeObj, kKinds,
};

struct Headers {
  std::string player, shop, skill, reward, week, day, challenge, shopList, skillList, rewardList, table;
  std::string libraryRecord;
  // Builds the parts that do not depend on a profile, so an Encoder only has to append them.
  Headers() {
    const auto& s = kSchemaInfo;
    player = classHeader(s[kPlayer].cls, s[kPlayer].fields, s[kPlayer].count, false);
    shop = classHeader(s[kShopElement].cls, s[kShopElement].fields, s[kShopElement].count, false);
    skill = classHeader(s[kSkill].cls, s[kSkill].fields, s[kSkill].count, false);
    reward = classHeader(s[kReward].cls, s[kReward].fields, s[kReward].count, false);
    week = classHeader(s[kWeek].cls, s[kWeek].fields, s[kWeek].count, false);
    day = classHeader(s[kDay].cls, s[kDay].fields, s[kDay].count, false);
    challenge = classHeader(s[kChallenge].cls, s[kChallenge].fields, s[kChallenge].count, false);
    auto listName = [](std::string_view elem) {
      return std::string(kListPrefix) + std::string(elem) + ", " + std::string(kLibraryName) + "]]";
    };
    // The element name goes in twice: once inside the generic type name and once for the type of
    // _items. The 3 must stay the length of kListFields, as the 7 below that of kTableFields.
    shopList = classHeader(listName("ShopElementData"), kListFields, 3, true, "ShopElementData");
    skillList = classHeader(listName("Skill"), kListFields, 3, true, "Skill");
    rewardList = classHeader(listName("RewardObject"), kListFields, 3, true, "RewardObject");
    table = classHeader(kTableClass, kTableFields, 7, true);
    putU8(libraryRecord, kLibrary);
    putI32(libraryRecord, kLibraryId);
    putString(libraryRecord, kLibraryName);
  }
};

const Headers& headers() {
  // Built on the first call and shared afterwards; the language makes this initialisation happen
  // once even when threads race to it.
  static const Headers h;
  return h;
}

// Hashtable bookkeeping as a table that grew by insertion from the default size would
// hold it, so .NET readers size their buckets as usual.
int32_t hashSizeFor(size_t count) {
  static const int32_t primes[] = {3,     7,     11,    17,    23,    29,    37,     47,     59,     71,
                                   89,    107,   131,   163,   197,   239,   293,    353,    431,    521,
                                   631,   761,   919,   1103,  1327,  1597,  1931,   2333,   2801,   3371,
                                   4049,  4861,  5839,  7013,  8419,  10103, 12143,  14591,  17519,  21023,
                                   25229, 30293, 36353, 43627, 52361, 62851, 75431,  90523,  108631, 130363};
  auto getPrime = [&](int64_t min) {
    // The smallest listed prime that is not below min: 6 gives 7, and 14 gives 17.
    for (int32_t p : primes)
      if (p >= min) return p;
    // Past the end of the list, odd numbers are tried by trial division. Setting the lowest bit
    // makes the start odd, so even divisors need no test.
    int64_t c = min | 1;
    for (;; c += 2) {
      bool prime = true;
      for (int64_t d = 3; d * d <= c; d += 2)
        if (c % d == 0) {
          prime = false;
          break;
        }
      if (prime) return static_cast<int32_t>(c);
    }
  };
  // Replays the growth: size 3 holds 2 entries (0.72 * 3, cut), the third grows it to 7 with room
  // for 5, and the sixth to 17 with room for 12. So counts of 2, 5 and 6 give 3, 7 and 17.
  int32_t size = 3;
  size_t load = static_cast<size_t>(0.72f * static_cast<float>(size));
  for (size_t i = 0; i < count; ++i) {
    if (i >= load) {
      size = getPrime(2 * static_cast<int64_t>(size));
      load = static_cast<size_t>(0.72f * static_cast<float>(size));
    }
  }
  return size;
}

// List capacity as List<T>.Add grows it: 0, then 4, then doubling.
uint32_t capacityFor(size_t n) {
  if (n == 0) return 0;
  // Five elements give 8, so the item array ends in three nulls.
  uint32_t c = 4;
  while (c < n) c *= 2;
  return c;
}

// Good for one run: ids, queue and string table are not reset. The queue and the string table
// point into the profile, so it must stay alive and unchanged until run() returns.
class Encoder {
 public:
  std::string run(const PlayerData& p) {
    p_ = &p;
    // A rough size estimate that saves reallocations; a larger profile still fits, as the string
    // grows.
    out_.reserve(4096 + 64 * (p.statItems.size() + p.skills.size() + p.shopElements.size() + p.rewards.size()));
    // The stream header: record type 0, root object id 1, header id -1 and format version 1.0.
    putU8(out_, 0);
    putI32(out_, 1);
    putI32(out_, -1);
    putI32(out_, 1);
    putI32(out_, 0);
    out_.append(headers().libraryRecord);
    next_ = 3;
    putU8(out_, kClassWithMembersAndTypes);
    // Must be the root id announced in the header.
    putI32(out_, 1);
    out_.append(headers().player);
    // From here on the bytes carry no names or types; readers split them by the class header just
    // written, so order and width must follow kPlayerFields exactly.
    putU64(out_, static_cast<uint64_t>(p.cloudLastSavedDate));
    memberString(p.playerName);
    memberString(p.lastMail);
    memberString(p.mail);
    memberString(p.password);
    putU64(out_, static_cast<uint64_t>(p.experience));
    putI32(out_, p.level);
    putI32(out_, p.livesNumber);
    putU64(out_, static_cast<uint64_t>(p.livesRefillTime));
    // Fields 9 to 17. The two before livesRefillTime are written separately because that field is
    // 64 bits wide.
    for (int32_t v : {p.stars, p.coins, p.boosterJump, p.boosterSpeed, p.boosterShield, p.roundsWithoutGift,
                      p.roundsWining, p.roundsLosing, p.difficulty})
      putI32(out_, v);
    // Only references are written here. Ids are given out in field order, and the objects follow
    // once the root record is complete.
    ref(kShopList, &p.shopElements);
    ref(kSkillList, &p.skills);
    ref(kTableObj, &p.statItems);
    ref(kTableObj, &p.social);
    ref(kRewardList, &p.rewards);
    if (p.weekChallenge)
      ref(kWeekObj, &*p.weekChallenge);
    else
      putU8(out_, kObjectNull);
    // write() appends to the queue while it is being drained, so the size is read again in each
    // round and an index is used, since an iterator would not survive a reallocation.
    for (size_t i = 0; i < queue_.size(); ++i) write(queue_[i]);
    putU8(out_, kMessageEnd);
    // The explicit move is needed because out_ is a member; a plain return would copy the whole
    // stream.
    return std::move(out_);
  }

 private:
  struct Pending {
    Kind kind;
    int32_t id;
    // Untyped; write() casts it according to `kind`, so ref() must be given the exact type that
    // the branch expects.
    const void* ptr;
  };

  void ref(Kind k, const void* ptr) {
    // Takes a new id on every call, even for an address already queued. Table keys and values
    // depend on this, as they share one pointer.
    int32_t id = next_++;
    queue_.push_back({k, id, ptr});
    putU8(out_, kMemberReference);
    putI32(out_, id);
  }

  // Equal strings are written once and referred to afterwards.
  void memberString(const std::string& s) {
    // 0 means not seen, which works because handed-out ids start at 3.
    if (int32_t id = seenString(s)) {
      putU8(out_, kMemberReference);
      putI32(out_, id);
      return;
    }
    int32_t id = next_++;
    // The table keeps a view, not a copy, so the string must be one stored in the profile and not
    // a temporary.
    rememberString(s, id);
    putU8(out_, kObjectString);
    putI32(out_, id);
    putString(out_, s);
  }

  // 32-bit FNV-1a. It only picks a slot and never reaches the output. The cast to an unsigned byte
  // keeps characters from 0x80 up from being sign-extended.
  static uint32_t hashOf(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
  }
  int32_t seenString(std::string_view s) const {
    if (strings_.empty()) return 0;
    // The slot count is a power of two, so the mask replaces a modulo.
    size_t mask = strings_.size() - 1;
    // Linear probing ends at a match or a free slot, and a free one exists because the table is at
    // most half full.
    for (size_t i = hashOf(s) & mask;; i = (i + 1) & mask) {
      if (!strings_[i].id) return 0;
      if (strings_[i].text == s) return strings_[i].id;
    }
  }
  // Does not look for duplicates, so callers ask seenString() first.
  void rememberString(std::string_view s, int32_t id) {
    // Keeps the table at most half full: 64 slots take 32 strings, and the 33rd doubles them to
    // 128.
    if ((stringCount_ + 1) * 2 > strings_.size()) {
      auto old = std::move(strings_);
      strings_.assign(old.empty() ? 64 : old.size() * 2, StringSlot{});
      // The entries are inserted again because a new mask changes their slots, and each insertion
      // counts itself. The doubled table has room for all of them, so this does not grow it again.
      stringCount_ = 0;
      for (const auto& e : old)
        if (e.id) rememberString(e.text, e.id);
    }
    size_t mask = strings_.size() - 1;
    size_t i = hashOf(s) & mask;
    while (strings_[i].id) i = (i + 1) & mask;
    strings_[i] = {s, id};
    ++stringCount_;
  }

  // A class record, or a reference to the metadata of the first record of its class.
  void classStart(Kind k, int32_t id, Rec full, const std::string& header) {
    // The metadata id must belong to a record already in the stream. Recording it at the moment of
    // writing guarantees that.
    if (int32_t first = firstOfKind_[k]) {
      putU8(out_, kClassWithId);
      putI32(out_, id);
      putI32(out_, first);
      return;
    }
    firstOfKind_[k] = id;
    putU8(out_, full);
    putI32(out_, id);
    out_.append(header);
  }

  // Writes a run of nulls in the shortest record: 3 takes the one-byte count, 256 no longer fits
  // and needs the four-byte one, and 0 writes nothing.
  void nulls(uint32_t n) {
    if (n == 1) {
      putU8(out_, kObjectNull);
    } else if (n > 1 && n < 256) {
      putU8(out_, kObjectNullMultiple256);
      putU8(out_, static_cast<uint8_t>(n));
    } else if (n >= 256) {
      putU8(out_, kObjectNullMultiple);
      putU32(out_, n);
    }
  }

  // Writes only the head of the array. The caller must follow it with exactly `length` members,
  // where a run of nulls counts as its length.
  void classArray(int32_t id, std::string_view elem, uint32_t length) {
    putU8(out_, kBinaryArray);
    putI32(out_, id);
    putU8(out_, 0);  // single
    putI32(out_, 1);
    putI32(out_, static_cast<int32_t>(length));
    putU8(out_, static_cast<uint8_t>(BinType::Class));
    putString(out_, elem);
    putI32(out_, kLibraryId);
  }

  template <typename T>
  void listRecord(Kind k, Kind itemsKind, const Pending& e, const std::string& header) {
    // Taken from the entry before ref(), which may reallocate the queue and leave `e` dangling.
    const auto& v = *static_cast<const std::vector<T>*>(e.ptr);
    classStart(k, e.id, kSystemClassWithMembersAndTypes, header);
    ref(itemsKind, &v);
    // _size, then _version. The second also gets the element count, as a list has after that many
    // calls of Add.
    putI32(out_, static_cast<int32_t>(v.size()));
    putI32(out_, static_cast<int32_t>(v.size()));
  }

  template <typename T>
  void itemsRecord(Kind elemKind, std::string_view elem, const Pending& e) {
    const auto& v = *static_cast<const std::vector<T>*>(e.ptr);
    // An empty list gives capacity 0, so neither references nor nulls follow.
    uint32_t cap = capacityFor(v.size());
    classArray(e.id, elem, cap);
    for (const auto& x : v) ref(elemKind, &x);
    nulls(cap - static_cast<uint32_t>(v.size()));
  }

  // `e` is a reference into queue_, so each branch must read what it needs from it before its
  // first ref() call.
  void write(const Pending& e) {
    const Headers& h = headers();
    switch (e.kind) {
      case kShopList: listRecord<ShopElementData>(kShopList, kShopItems, e, h.shopList); break;
      case kSkillList: listRecord<Skill>(kSkillList, kSkillItems, e, h.skillList); break;
      case kRewardList: listRecord<RewardObject>(kRewardList, kRewardItems, e, h.rewardList); break;
      case kShopItems: itemsRecord<ShopElementData>(kShopObj, "ShopElementData", e); break;
      case kSkillItems: itemsRecord<Skill>(kSkillObj, "Skill", e); break;
      case kRewardItems: itemsRecord<RewardObject>(kRewardObj, "RewardObject", e); break;
      case kTableObj: {
        const void* table = e.ptr;  // `e` lives in the queue that ref() grows
        size_t n = tableSize(table);
        classStart(kTableObj, e.id, kSystemClassWithMembersAndTypes, h.table);
        putF32(out_, 0.72f);
        // Version, set to the number of entries; the two nulls after it are Comparer and
        // HashCodeProvider.
        putI32(out_, static_cast<int32_t>(n));
        putU8(out_, kObjectNull);
        putU8(out_, kObjectNull);
        putI32(out_, hashSizeFor(n));
        // Both arrays get the same pointer, and their kind decides whether keys or values are
        // written.
        ref(kTableKeys, table);
        ref(kTableValues, table);
        break;
      }
      case kTableKeys:
      case kTableValues: {
        const auto& t = *static_cast<const std::map<std::string, int32_t>*>(e.ptr);
        const auto& others = othersOf(e.ptr);
        putU8(out_, kArraySingleObject);
        putI32(out_, e.id);
        // Must equal the number of members the merge below writes, which is one for each entry of
        // either map.
        putI32(out_, static_cast<int32_t>(t.size() + others.size()));
        // Both maps in one key order.
        auto a = t.begin();
        auto b = others.begin();
        // Merges two sorted maps: Int32 keys a and c with another key b come out as a, b, c. Keys
        // and values run through the same loop, which keeps them paired by index. The maps must
        // not share a key, or it would be written twice and table() would refuse the result.
        while (a != t.end() || b != others.end()) {
          bool fromInts = b == others.end() || (a != t.end() && a->first < b->first);
          if (e.kind == kTableKeys) {
            memberString(fromInts ? a->first : b->first);
          } else if (fromInts) {
            putU8(out_, kMemberPrimitiveTyped);
            putU8(out_, static_cast<uint8_t>(Prim::Int32));
            putI32(out_, a->second);
          } else {
            storedValue(b->second);
          }
          if (fromInts)
            ++a;
          else
            ++b;
        }
        break;
      }
      case kWeekObj: {
        const auto& w = *static_cast<const ChallengeObject*>(e.ptr);
        classStart(kWeekObj, e.id, kClassWithMembersAndTypes, h.week);
        // The array is queued, while the plain values that follow belong to this record and have
        // to come straight after the reference, in the order of kWeekFields.
        ref(kDays, &w.week);
        putU64(out_, w.endDate.toRaw());
        putI32(out_, w.stars);
        putI32(out_, w.rewardExperience);
        putI32(out_, w.rewardCoins);
        break;
      }
      case kDays: {
        // The cast requires the exact array type of ChallengeObject::week, so a change of its
        // length has to be made here and in the decoder's count test too.
        const auto& days = *static_cast<const std::array<ChallengeObject::Day, 7>*>(e.ptr);
        classArray(e.id, kDayClass, 7);
        for (const auto& d : days) ref(kDayObj, &d);
        break;
      }
      case kDayObj: {
        const auto& d = *static_cast<const ChallengeObject::Day*>(e.ptr);
        classStart(kDayObj, e.id, kClassWithMembersAndTypes, h.day);
        ref(kChallenges, &d.challenges);
        // A bool is written as 0 or 1, the two values that Decoder::boolean accepts.
        putU8(out_, d.completed);
        putU8(out_, d.gone);
        putU64(out_, d.date.toRaw());
        break;
      }
      case kChallenges: {
        const auto& cs = *static_cast<const std::array<ChallengeObject::Day::Challenge, 3>*>(e.ptr);
        classArray(e.id, kChallengeClass, 3);
        for (const auto& c : cs) ref(kChallengeObj, &c);
        break;
      }
      case kChallengeObj: {
        const auto& c = *static_cast<const ChallengeObject::Day::Challenge*>(e.ptr);
        classStart(kChallengeObj, e.id, kClassWithMembersAndTypes, h.challenge);
        memberString(c.type);
        putI32(out_, c.goalValue);
        putI32(out_, c.currentValue);
        break;
      }
      case kShopObj: {
        const auto& s = *static_cast<const ShopElementData*>(e.ptr);
        // The metadata goes out only with the first shop element; later ones refer to it and cost
        // an id instead of the full header.
        classStart(kShopObj, e.id, kClassWithMembersAndTypes, h.shop);
        memberString(s.id);
        memberString(s.groupId);
        putU8(out_, s.selected);
        break;
      }
      case kSkillObj: {
        const auto& s = *static_cast<const Skill*>(e.ptr);
        classStart(kSkillObj, e.id, kClassWithMembersAndTypes, h.skill);
        putI32(out_, s.id);
        putI32(out_, s.level);
        putI32(out_, s.price);
        memberString(s.description);
        putF32(out_, s.value);
        break;
      }
      case kRewardObj: {
        const auto& r = *static_cast<const RewardObject*>(e.ptr);
        classStart(kRewardObj, e.id, kClassWithMembersAndTypes, h.reward);
        putI32(out_, r.id);
        putI32(out_, r.score);
        putI32(out_, r.active);
        break;
      }
      // Only the number of kinds, never queued; listed so that the switch names every enumerator.
      case kKinds: break;
    }
  }

  struct StringSlot {
    std::string_view text;
    int32_t id = 0;
  };

  const std::map<std::string, StoredValue>& othersOf(const void* table) const {
    // Tells the tables apart by address, so the pointer must be that of the map inside the
    // profile. Any other address counts as the social table.
    return table == &p_->statItems ? p_->otherStatItems : p_->otherSocial;
  }
  size_t tableSize(const void* table) const {
    return static_cast<const std::map<std::string, int32_t>*>(table)->size() + othersOf(table).size();
  }

  // A kept value, in the record kind it was read from.
  void storedValue(const StoredValue& v) {
    // Nulls and strings have records of their own, and only the remaining kinds go through the
    // typed primitive record below. A string shares its id with equal strings elsewhere in the
    // stream.
    switch (v.kind) {
      case Prim::Null: putU8(out_, kObjectNull); return;
      case Prim::String: memberString(v.text); return;
      default: break;
    }
    putU8(out_, kMemberPrimitiveTyped);
    putU8(out_, static_cast<uint8_t>(v.kind));
    switch (v.kind) {
      // The number of bytes must fit the kind just written, because a reader derives the length
      // from it.
      case Prim::Boolean: case Prim::Byte: case Prim::SByte: putU8(out_, static_cast<uint8_t>(v.bits)); break;
      case Prim::Int16: case Prim::UInt16:
        putU8(out_, static_cast<uint8_t>(v.bits));
        putU8(out_, static_cast<uint8_t>(v.bits >> 8));
        break;
      case Prim::Int32: case Prim::UInt32: case Prim::Single: putU32(out_, static_cast<uint32_t>(v.bits)); break;
      case Prim::Decimal: putString(out_, v.text); break;
      // Characters are stored as UTF-8, so the length varies from one to four bytes: 0xe9 becomes
      // 0xc3 0xa9.
      case Prim::Char: {
        uint32_t cp = static_cast<uint32_t>(v.bits);
        if (cp < 0x80) {
          putU8(out_, static_cast<uint8_t>(cp));
        } else if (cp < 0x800) {
          putU8(out_, static_cast<uint8_t>(0xc0 | (cp >> 6)));
          putU8(out_, static_cast<uint8_t>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
          putU8(out_, static_cast<uint8_t>(0xe0 | (cp >> 12)));
          putU8(out_, static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3f)));
          putU8(out_, static_cast<uint8_t>(0x80 | (cp & 0x3f)));
        } else {
          putU8(out_, static_cast<uint8_t>(0xf0 | (cp >> 18)));
          putU8(out_, static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3f)));
          putU8(out_, static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3f)));
          putU8(out_, static_cast<uint8_t>(0x80 | (cp & 0x3f)));
        }
        break;
      }
      default: putU64(out_, v.bits); break;  // the 8-byte kinds
    }
  }

  // Set at the start of run() and needed by othersOf() to compare addresses.
  const PlayerData* p_ = nullptr;

  std::string out_;
  int32_t next_ = 1;
  std::vector<Pending> queue_;
  // Open-addressed hash table, empty until the first string; a slot with id 0 is free.
  std::vector<StringSlot> strings_;
  size_t stringCount_ = 0;
  // Object id of the first record written for each kind, 0 while there is none.
  int32_t firstOfKind_[kKinds] = {};
};

}  // namespace

DecodeResult decodeProfile(std::string_view bytes, const nrbf::Limits& limits) {
  DecodeResult r;
  // Reused by later decodes on this thread to save allocations, so nothing in the result may point
  // into it.
  thread_local Graph g;
  if (!nrbf::parse(bytes, g, r.error, limits)) return r;
  const Object& root = g.objects[g.find(g.rootId)];
  if (root.kind != Object::Class || g.classes[root.meta].name != "PlayerData") {
    // A well-formed stream with another root gets its own status and the name of what was found,
    // which lets a caller tell it from a damaged profile.
    r.status = DecodeResult::Status::NotProfile;
    r.rootClass = root.kind == Object::String  ? "a string"
                  : root.kind == Object::Array ? "an array"
                                               : quoted(g.classes[root.meta].name);
    return r;
  }
  try {
    r.profile = Decoder(g).player(root);
    // Set only after the whole walk has succeeded; if player() throws, neither the profile nor the
    // status has been assigned.
    r.status = DecodeResult::Status::Ok;
  } catch (const Failure& f) {
    r.error = f.message;
  }
  return r;
}

// A new Encoder for each call, since its ids, string table and queue serve one stream only.
std::string encodeProfile(const PlayerData& profile) { return Encoder().run(profile); }

}  // namespace kv
