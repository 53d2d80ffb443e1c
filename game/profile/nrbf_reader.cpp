/*
 * Decodes a binary serialisation stream in one forward pass into the caller's Graph, and supplies
 * the id lookup, UTF-8 check and type names that go with it. parse() empties the graph and runs a
 * Parser, which dispatches on each record's kind and recurses where an object is written inside
 * another. Objects, values, classes and members go into flat vectors and refer to each other by
 * index, because the vectors move as they grow. An object enters the id map before its contents
 * are read, while references to ids are resolved after the message end, so they may point forward.
 * A defect throws a Failure, which parse() turns into a message with the position reached.
 */
#include "game/profile/nrbf_reader.h"

#include <cstring>

namespace kv::nrbf {

namespace {

// The numbers are the format's own record codes, compared directly with the byte read from the
// stream. Kinds that are listed but not handled still matter to unexpected(), which words its
// message by them.
enum Record : uint8_t {
  kHeader = 0, kClassWithId = 1, kSystemClassWithMembers = 2, kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4, kClassWithMembersAndTypes = 5, kObjectString = 6, kBinaryArray = 7,
  kMemberPrimitiveTyped = 8, kMemberReference = 9, kObjectNull = 10, kMessageEnd = 11, kLibrary = 12,
  kObjectNullMultiple256 = 13, kObjectNullMultiple = 14, kArraySinglePrimitive = 15, kArraySingleObject = 16,
  kArraySingleString = 17, kMethodCall = 21, kMethodReturn = 22,
};

// Carries the text of a defect from any depth of the recursion up to parse(), which adds the byte
// offset.
struct Failure {
  std::string message;
};

// Fixed byte size of a primitive in the stream; 0 for the variable-sized or invalid ones.
int primSize(Prim p) {
  switch (p) {
    case Prim::Boolean: case Prim::Byte: case Prim::SByte: return 1;
    case Prim::Int16: case Prim::UInt16: return 2;
    case Prim::Int32: case Prim::UInt32: case Prim::Single: return 4;
    case Prim::Int64: case Prim::UInt64: case Prim::Double: case Prim::TimeSpan: case Prim::DateTime: return 8;
    default: return 0;
  }
}

// Accepts the Prim values that can stand as a type in the stream: 1 to 16 without the gap at 4.
// Null (17) and String (18) are refused, so a cast to Prim after this check yields one that
// primitiveValue() can read.
bool validPrim(uint8_t v) { return v >= 1 && v <= 16 && v != 4; }

class Parser {
 public:
  Parser(std::string_view bytes, Graph& g, const Limits& lim)
      : begin_(reinterpret_cast<const uint8_t*>(bytes.data())), p_(begin_), end_(begin_ + bytes.size()), g_(g),
        lim_(lim) {}

  void run() {
    // The header byte is read with u8() rather than record(), so it does not count towards
    // maxRecords.
    if (u8() != kHeader) fail("the stream does not start with a serialisation header");
    g_.rootId = i32();
    i32();  // header id: unused by readers
    int32_t major = i32(), minor = i32();
    if (major != 1 || minor != 0)
      fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    for (;;) {
      uint8_t kind = record();
      if (kind == kMessageEnd) break;
      if (kind == kLibrary) {
        library();
        // A library is no object: it gets no graph index and its id is kept apart from object ids.
        continue;
      }
      if (!isObjectRecord(kind)) fail(unexpected(kind, "at top level"));
      objectRecord(kind, 1);
    }
    // Whatever follows the message end is not part of the graph; the .NET reader stops
    // there too.
    g_.trailingBytes = static_cast<size_t>(end_ - p_);
    // The root can only be looked up now, since the header names its id before any object has been
    // read.
    if (g_.find(g_.rootId) == UINT32_MAX) fail("the root object " + std::to_string(g_.rootId) + " is missing");
    // Second pass for references. While reading, a Ref holds just the id in `bits`; here it gains
    // the object index. Doing it at the end lets a member refer to an object that comes later in
    // the stream, and makes cycles harmless to the reader because nothing is followed.
    for (auto& v : g_.values) {
      if (v.kind != Value::Ref) continue;
      v.object = g_.find(static_cast<int32_t>(v.bits));
      if (v.object == UINT32_MAX)
        fail("reference to object " + std::to_string(static_cast<int32_t>(v.bits)) + ", which is not in the stream");
    }
  }

  size_t offset() const { return static_cast<size_t>(p_ - begin_); }

 private:
  [[noreturn]] void fail(const std::string& m) { throw Failure{m}; }

  // Call this before touching p_. It compares with the bytes left instead of forming p_ + n, which
  // could point past the buffer or overflow for a large n.
  void need(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n)
      fail("truncated: " + std::to_string(n) + " bytes needed, " + std::to_string(end_ - p_) + " left");
  }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  uint8_t u8() {
    need(1);
    return *p_++;
  }
  uint32_t u32() {
    need(4);
    uint32_t v;
    // Copied rather than read through a cast pointer, because fields follow each other without
    // alignment.
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint64_t u64() {
    need(8);
    uint64_t v;
    std::memcpy(&v, p_, 8);
    p_ += 8;
    return v;
  }

  // A count declared by the stream: not negative and within a limit.
  uint32_t count(const char* what, uint32_t limit) {
    // Read as signed so that a length such as FF FF FF FF is reported as -1 and not as a huge
    // count.
    int32_t n = i32();
    if (n < 0) fail(std::string(what) + " is negative (" + std::to_string(n) + ")");
    if (static_cast<uint32_t>(n) > limit)
      fail(std::string(what) + " " + std::to_string(n) + " exceeds the limit of " + std::to_string(limit));
    return static_cast<uint32_t>(n);
  }

  uint8_t record() {
    if (++records_ > lim_.maxRecords) fail("more than " + std::to_string(lim_.maxRecords) + " records");
    return u8();
  }

  // The two class kinds without member types are included so that they reach classRecord(), which
  // rejects them with a clearer message than "unexpected".
  static bool isObjectRecord(uint8_t k) {
    return k == kClassWithId || k == kSystemClassWithMembersAndTypes || k == kClassWithMembersAndTypes ||
           k == kObjectString || k == kBinaryArray || k == kArraySinglePrimitive || k == kArraySingleObject ||
           k == kArraySingleString || k == kSystemClassWithMembers || k == kClassWithMembers;
  }

  std::string unexpected(uint8_t kind, const char* where) {
    // Separates codes outside the enumeration from known ones in the wrong place: 18 is "unknown",
    // while 8 at top level and 21 anywhere are "unexpected".
    if (kind > kArraySingleString && kind != kMethodCall && kind != kMethodReturn)
      return "unknown record kind " + std::to_string(kind);
    return "unexpected record kind " + std::to_string(kind) + " " + where;
  }

  std::string_view string(const char* what) {
    // 7-bit encoded length, at most 5 bytes and at most 2^31 - 1.
    uint32_t len = 0;
    for (int shift = 0;; shift += 7) {
      if (shift == 35) fail(std::string("malformed length of ") + what);
      uint8_t b = u8();
      // The fifth byte supplies bits 28 to 30, so 7 is its largest value. A set continuation bit
      // also makes it larger than 7, which rules out a sixth byte.
      if (shift == 28 && b > 7) fail(std::string("malformed length of ") + what);
      // Low groups come first: the bytes 96 01 give 0x16 | (1 << 7) = 22 + 128 = 150.
      len |= static_cast<uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    if (len > lim_.maxStringBytes)
      fail(std::string(what) + " of " + std::to_string(len) + " bytes exceeds the limit of " +
           std::to_string(lim_.maxStringBytes));
    need(len);
    std::string_view s(reinterpret_cast<const char*>(p_), len);
    uint8_t high = 0;  // ASCII needs no further check; most names and keys are
    // ORs all bytes together, so the top bit of `high` is set if any byte is outside ASCII; only
    // then is the slower validation run.
    for (uint32_t i = 0; i < len; ++i) high |= p_[i];
    if ((high & 0x80) && !validUtf8(s)) fail(std::string(what) + " is not valid UTF-8");
    p_ += len;
    return s;
  }

  void library() {
    int32_t id = i32();
    std::string_view name = string("library name");
    for (const auto& l : g_.libraries)
      if (l.id == id) fail("duplicate library id " + std::to_string(id));
    g_.libraries.push_back({id, name});
  }

  // Makes a library record come before the class or member that names it, unlike object
  // references, which may point forward.
  void requireLibrary(int32_t id) {
    for (const auto& l : g_.libraries)
      if (l.id == id) return;
    fail("reference to library " + std::to_string(id) + ", which is not defined before it");
  }

  // Turns a view into an offset from the start of the input, so `s` must lie within that input; a
  // view of other memory would give a meaningless offset.
  Span span(std::string_view s) const {
    return {static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(s.data()) - begin_), static_cast<uint32_t>(s.size())};
  }

  // Registers an id and appends an object whose remaining fields the caller fills in. The index
  // equals the position in g_.objects and stays valid as the vector grows, whereas a reference to
  // the element does not. Negative ids are accepted; 0 and repeated ids are not.
  uint32_t newObject(Object::Kind kind, int32_t id) {
    if (id == 0) fail("object id 0");
    uint32_t index = static_cast<uint32_t>(g_.objects.size());
    if (!g_.ids.insert(id, index)) fail("duplicate object id " + std::to_string(id));
    Object o;
    o.kind = kind;
    o.id = id;
    g_.objects.push_back(o);
    return index;
  }

  // Appends n null values in one block and returns the index of the first. An owner reserves its
  // whole block before reading any nested object, so its values stay contiguous: if the first
  // object has three members it gets slots 0 to 2, and a two-member object nested in it gets 3 and
  // 4.
  uint32_t reserveSlots(uint32_t n) {
    // slots_ never exceeds maxSlots, so the subtraction cannot wrap; slots_ + n could.
    if (n > lim_.maxSlots - slots_)
      fail("more than " + std::to_string(lim_.maxSlots) + " values in the stream");
    slots_ += n;
    uint32_t first = static_cast<uint32_t>(g_.values.size());
    g_.values.resize(first + n);
    return first;
  }

  // Reads one primitive into `v`.
  void primitiveValue(Value& v, Prim p) {
    v.kind = Value::Primitive;
    v.prim = p;
    switch (primSize(p)) {
      case 1: v.bits = u8(); return;
      case 2: {
        need(2);
        uint16_t x;
        std::memcpy(&x, p_, 2);
        p_ += 2;
        v.bits = x;
        return;
      }
      case 4: v.bits = u32(); return;
      case 8:
        v.bits = u64();
        // Only the low 62 bits are the tick count that is checked. The top two bits hold the
        // DateTime's kind and remain in the stored value.
        if (p == Prim::DateTime && (v.bits & ((uint64_t{1} << 62) - 1)) > 3'155'378'975'999'999'999ull)
          fail("DateTime value out of range");
        return;
      default: break;
    }
    if (p == Prim::Char) {
      // One UTF-8 encoded character.
      need(1);
      // The lead byte gives the length: E2 >> 4 is 14, so three bytes. The length is tested
      // against the bytes left before validUtf8() looks at them, and that call also rejects
      // overlong forms and surrogates.
      size_t n = *p_ < 0x80 ? 1 : (*p_ >> 5) == 6 ? 2 : (*p_ >> 4) == 14 ? 3 : (*p_ >> 3) == 30 ? 4 : 0;
      if (n == 0 || left() < n || !validUtf8({reinterpret_cast<const char*>(p_), n})) fail("malformed Char value");
      uint32_t cp = n == 1 ? p_[0] : n == 2 ? p_[0] & 0x1f : n == 3 ? p_[0] & 0x0f : p_[0] & 0x07;
      // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 2 * 64 + 2 = 130,
      // then 130 * 64 + 44 = 8364, which is U+20AC.
      for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (p_[i] & 0x3f);
      p_ += n;
      v.bits = cp;
      return;
    }
    // A Decimal is stored as text, so the value keeps its place in the input: with the length byte
    // at offset 40 and the text 1.50, `bits` is 41 and `object` is 4. Whether the text is a number
    // is not checked here.
    if (p == Prim::Decimal) {
      std::string_view text = string("Decimal value");
      v.bits = static_cast<uint64_t>(text.data() - reinterpret_cast<const char*>(begin_));
      v.object = static_cast<uint32_t>(text.size());
      return;
    }
    fail(std::string("invalid primitive type ") + std::to_string(static_cast<int>(p)));
  }

  // Reads a class instance: its metadata, either written out or shared with an earlier instance,
  // then one value per member in metadata order. Returns the object's index.
  uint32_t classRecord(uint8_t kind, uint32_t depth) {
    if (kind == kSystemClassWithMembers || kind == kClassWithMembers)
      fail("class records without member types (kind " + std::to_string(kind) + ") are not supported");
    int32_t id = i32();
    uint32_t meta;
    if (kind == kClassWithId) {
      // This is the object id of an earlier instance, not a class index. That instance may itself
      // have borrowed its metadata, since both hold the same index into g_.classes.
      int32_t metaId = i32();
      uint32_t other = g_.find(metaId);
      if (other == UINT32_MAX || g_.objects[other].kind != Object::Class)
        fail("class record " + std::to_string(id) + " refers to metadata of " + std::to_string(metaId) +
             ", which is not an earlier class record");
      meta = g_.objects[other].meta;
    } else {
      ClassMeta c;
      // Taken after the object id, so that two instances of the same class can have equal `bytes`.
      const uint8_t* start = p_;
      c.system = kind == kSystemClassWithMembersAndTypes;
      c.name = string("class name");
      c.memberCount = count("member count", lim_.maxMembers);
      // Each member needs at least the length byte of its name, so a count above the bytes left
      // cannot be met. Checked before the resize below allocates for it.
      if (c.memberCount > left()) fail("member count " + std::to_string(c.memberCount) + " exceeds the bytes left");
      c.firstMember = static_cast<uint32_t>(g_.members.size());
      g_.members.resize(c.firstMember + c.memberCount);
      // The metadata is stored by column: all names, then all type bytes, then the extra
      // information for the types that have some. The three loops must keep this order.
      for (uint32_t i = 0; i < c.memberCount; ++i) g_.members[c.firstMember + i].name = string("member name");
      for (uint32_t i = 0; i < c.memberCount; ++i) {
        uint8_t t = u8();
        if (t > 7) fail("unknown binary type " + std::to_string(t));
        g_.members[c.firstMember + i].type = static_cast<BinType>(t);
      }
      for (uint32_t i = 0; i < c.memberCount; ++i) {
        Member& m = g_.members[c.firstMember + i];
        switch (m.type) {
          case BinType::Primitive:
          case BinType::PrimitiveArray: {
            uint8_t pt = u8();
            if (!validPrim(pt)) fail("invalid primitive type " + std::to_string(pt) + " of member " + std::string(m.name));
            m.prim = static_cast<Prim>(pt);
            break;
          }
          case BinType::SystemClass: m.className = string("class name"); break;
          case BinType::Class:
            m.className = string("class name");
            m.libraryId = i32();
            requireLibrary(m.libraryId);
            break;
          default: break;
        }
      }
      if (!c.system) {
        c.libraryId = i32();
        requireLibrary(c.libraryId);
      }
      c.bytes = {reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start)};
      meta = static_cast<uint32_t>(g_.classes.size());
      g_.classes.push_back(c);
    }
    // Registered before the values are read, so a nested record can already use this id for its
    // metadata.
    uint32_t index = newObject(Object::Class, id);
    // A copy, because a nested class record may append to g_.classes and move its elements.
    const ClassMeta c = g_.classes[meta];
    uint32_t first = reserveSlots(c.memberCount);
    g_.objects[index].meta = meta;
    g_.objects[index].first = first;
    g_.objects[index].count = c.memberCount;
    for (uint32_t i = 0; i < c.memberCount; ++i) {
      // Indexed afresh each time: nested records may grow the vectors.
      const Member& m = g_.members[c.firstMember + i];
      // A member declared primitive has its bare bytes in the stream with no record kind in front;
      // all other types begin with a record.
      if (m.type == BinType::Primitive)
        primitiveValue(g_.values[first + i], m.prim);  // reads no nested record
      else
        memberValue(first + i, depth);
    }
    return index;
  }

  // A value in a class record or an array slot that is not a raw primitive, stored
  // into the slot field by field (the slot is indexed afresh after nested records,
  // which may grow the vector).
  void memberValue(uint32_t slot, uint32_t depth) {
    for (;;) {
      uint8_t kind = record();
      switch (kind) {
        // Library records may stand in front of the value they belong to, so the loop reads on
        // until the slot is settled.
        case kLibrary: library(); continue;
        case kObjectNull: return;  // slots start out null
        case kMemberReference: {
          Value& v = g_.values[slot];
          v.kind = Value::Ref;
          v.bits = static_cast<uint32_t>(i32());
          return;
        }
        case kMemberPrimitiveTyped: {
          uint8_t pt = u8();
          if (!validPrim(pt)) fail("invalid primitive type " + std::to_string(pt));
          primitiveValue(g_.values[slot], static_cast<Prim>(pt));
          return;
        }
        default: {
          if (!isObjectRecord(kind)) fail(unexpected(kind, "as a value"));
          // The object is read completely before the slot is indexed. A reference taken earlier
          // would dangle once a nested record enlarged g_.values.
          uint32_t object = objectRecord(kind, depth + 1);
          Value& v = g_.values[slot];
          v.kind = Value::Inline;
          v.object = object;
          return;
        }
      }
    }
  }

  // Fills an array whose elements are records. `count` must be set already; the slots are reserved
  // here, so a large declared length is refused by maxSlots before any element is read.
  void elements(uint32_t index, uint32_t depth) {
    uint32_t n = g_.objects[index].count;
    uint32_t first = reserveSlots(n);
    g_.objects[index].first = first;
    for (uint32_t i = 0; i < n;) {
      // Peek for null runs, which fill several slots at once.
      need(1);
      if (*p_ == kObjectNullMultiple256 || *p_ == kObjectNullMultiple) {
        uint8_t kind = record();
        // The short form has a one-byte count, the long form four bytes. The limit given to
        // count() is the largest Int32, so only a negative run fails there; the next check does
        // the bounding.
        uint32_t run = kind == kObjectNullMultiple256 ? u8() : count("null run", UINT32_MAX >> 1);
        // With 10 slots and i at 4, a run of 6 fills the array exactly and a run of 7 is rejected.
        // A run of 0 would leave i where it is, so it is an error too.
        if (run == 0 || run > n - i)
          fail("null run of " + std::to_string(run) + " does not fit the " + std::to_string(n - i) + " slots left");
        i += run;  // the slots are null already
        continue;
      }
      memberValue(first + i, depth);
      ++i;
    }
  }

  // Leaves the elements undecoded: the object records where their bytes lie and the cursor skips
  // them. Such an array uses no value slots, and a user reads it through `text`, not through
  // `first`.
  void arrayOfPrimitives(uint32_t index, Prim p) {
    int size = primSize(p);
    // Char and Decimal pass validPrim() but have no fixed size, so the byte length of their arrays
    // cannot be computed from the count.
    if (size == 0) fail(std::string("arrays of ") + primName(p) + " are not supported");
    Object& o = g_.objects[index];
    o.elemType = BinType::Primitive;
    o.elemPrim = p;
    // Multiplied in 64 bits so that the product of a 32-bit count and the size cannot wrap and
    // slip under the next check.
    uint64_t bytes = static_cast<uint64_t>(o.count) * static_cast<uint64_t>(size);
    if (bytes > left()) fail("array of " + std::to_string(o.count) + " elements exceeds the bytes left");
    o.text = {static_cast<uint32_t>(p_ - begin_), static_cast<uint32_t>(bytes)};
    p_ += bytes;
  }

  // Reads the rest of an object record whose kind byte has been consumed, and returns the object's
  // index. Callers pass only kinds accepted by isObjectRecord(), which is why the default case can
  // go to classRecord().
  uint32_t objectRecord(uint8_t kind, uint32_t depth) {
    // Top-level objects have depth 1 and memberValue() adds one per nesting, so this check bounds
    // the recursion and with it the stack used.
    if (depth > lim_.maxDepth) fail("objects nested deeper than " + std::to_string(lim_.maxDepth));
    switch (kind) {
      case kObjectString: {
        int32_t id = i32();
        std::string_view s = string("string");
        uint32_t index = newObject(Object::String, id);
        g_.objects[index].text = span(s);
        return index;
      }
      case kArraySinglePrimitive:
      case kArraySingleObject:
      case kArraySingleString: {
        int32_t id = i32();
        uint32_t n = count("array length", lim_.maxArrayLength);
        uint32_t index = newObject(Object::Array, id);
        g_.objects[index].count = n;
        if (kind == kArraySinglePrimitive) {
          uint8_t pt = u8();
          if (!validPrim(pt)) fail("invalid primitive type " + std::to_string(pt));
          arrayOfPrimitives(index, static_cast<Prim>(pt));
        } else {
          g_.objects[index].elemType = kind == kArraySingleObject ? BinType::Object : BinType::String;
          elements(index, depth);
        }
        return index;
      }
      case kBinaryArray: {
        int32_t id = i32();
        uint8_t shape = u8();
        int32_t rank = i32();
        // Single and jagged arrays of rank 1: what the serializer writes for T[] and T[][].
        if ((shape != 0 && shape != 1) || rank != 1)
          fail("multi-dimensional or offset arrays are not supported (shape " + std::to_string(shape) + ", rank " +
               std::to_string(rank) + ")");
        uint32_t n = count("array length", lim_.maxArrayLength);
        uint8_t t = u8();
        if (t > 7) fail("unknown binary type " + std::to_string(t));
        // Gathers the element type in a local first, because the object is only registered once
        // its whole description has been read.
        Object o;
        o.elemType = static_cast<BinType>(t);
        if (o.elemType == BinType::Primitive || o.elemType == BinType::PrimitiveArray) {
          uint8_t pt = u8();
          if (!validPrim(pt)) fail("invalid primitive type " + std::to_string(pt));
          o.elemPrim = static_cast<Prim>(pt);
        } else if (o.elemType == BinType::SystemClass) {
          o.elemClass = span(string("class name"));
        } else if (o.elemType == BinType::Class) {
          o.elemClass = span(string("class name"));
          requireLibrary(i32());
        }
        uint32_t index = newObject(Object::Array, id);
        // Valid only until elements() runs, since nested objects may move the vector; every field
        // is therefore set before that call.
        Object& dst = g_.objects[index];
        dst.count = n;
        dst.elemType = o.elemType;
        dst.elemPrim = o.elemPrim;
        dst.elemClass = o.elemClass;
        // Only plain primitives are stored as raw bytes. For PrimitiveArray each element is a
        // record of its own, so a jagged array takes the elements() path.
        if (o.elemType == BinType::Primitive)
          arrayOfPrimitives(index, o.elemPrim);
        else
          elements(index, depth);
        return index;
      }
      default: return classRecord(kind, depth);
    }
  }

  const uint8_t* begin_;
  // The next unread byte; it stays between begin_ and end_ because every advance follows a length
  // check.
  const uint8_t* p_;
  const uint8_t* end_;
  Graph& g_;
  const Limits& lim_;
  uint32_t records_ = 0;
  // Slots reserved so far over the whole stream, compared with maxSlots by reserveSlots().
  uint32_t slots_ = 0;
};

}  // namespace

// Marks the slots empty but keeps the table, so a reused graph does not have to grow it again. An
// index of UINT32_MAX means empty, which leaves every id usable as a key.
void IdMap::clear() {
  for (auto& s : slots_) s.index = UINT32_MAX;
  size_ = 0;
}

// The multiplier is odd, so with a power-of-two table consecutive ids spread over distinct slots:
// 256 ids in a row fill 256 different starting positions.
static uint32_t hashId(int32_t id) { return static_cast<uint32_t>(id) * 0x9E3779B1u; }

bool IdMap::insert(int32_t id, uint32_t index) {
  // Keeps the table at most half full, which guarantees that the probe loops here and in find()
  // meet an empty slot and end. With 256 slots the 129th id triggers the growth, as 129 * 2 = 258.
  if ((size_ + 1) * 2 > slots_.size()) grow();
  uint32_t mask = static_cast<uint32_t>(slots_.size() - 1);
  for (uint32_t h = hashId(id) & mask;; h = (h + 1) & mask) {
    Slot& s = slots_[h];
    if (s.index == UINT32_MAX) {
      s = {id, index};
      ++size_;
      return true;
    }
    if (s.id == id) return false;
  }
}

uint32_t IdMap::find(int32_t id) const {
  // Without slots the mask would wrap to all ones and the loop would read from an empty vector.
  if (slots_.empty()) return UINT32_MAX;
  uint32_t mask = static_cast<uint32_t>(slots_.size() - 1);
  for (uint32_t h = hashId(id) & mask;; h = (h + 1) & mask) {
    const Slot& s = slots_[h];
    if (s.index == UINT32_MAX) return UINT32_MAX;
    if (s.id == id) return s.index;
  }
}

void IdMap::grow() {
  std::vector<Slot> old = std::move(slots_);
  // Sizes are 256 and its doublings, because the mask in insert() and find() works only for powers
  // of two.
  slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{0, UINT32_MAX});
  size_ = 0;
  // Positions depend on the mask, so entries are inserted anew. The doubled table has room for all
  // of them, so these calls do not grow it again.
  for (const auto& s : old)
    if (s.index != UINT32_MAX) insert(s.id, s.index);
}

bool parse(std::string_view bytes, Graph& g, std::string& error, const Limits& limits) {
  g.rootId = 0;
  g.trailingBytes = 0;
  g.objects.clear();
  g.values.clear();
  g.classes.clear();
  g.members.clear();
  g.libraries.clear();
  g.ids.clear();
  g.input = bytes;
  // Declared outside the try block so that the handler can still ask it for the offset.
  Parser p(bytes, g, limits);
  try {
    p.run();
    return true;
  } catch (const Failure& f) {
    // The offset is where reading had stopped, which may be past the faulty item: a wrong first
    // byte is reported at byte 1, and a dangling reference at the message end. The graph keeps
    // what was read up to then, so it must not be used after a failure.
    error = "at byte " + std::to_string(p.offset()) + ": " + f.message;
    return false;
  }
}

bool validUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    // Eight ASCII bytes at a time: most text in a save is ASCII.
    if (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      // Tests the top bit of all eight bytes at once; one that is set sends the group to the
      // bytewise path below.
      if (!(w & 0x8080808080808080ull)) {
        p += 8;
        continue;
      }
    }
    uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t n;
    uint32_t cp, min;
    if ((c >> 5) == 6) n = 2, cp = c & 0x1f, min = 0x80;
    else if ((c >> 4) == 14) n = 3, cp = c & 0x0f, min = 0x800;
    else if ((c >> 3) == 30) n = 4, cp = c & 0x07, min = 0x10000;
    else return false;
    if (static_cast<size_t>(end - p) < n) return false;
    for (size_t i = 1; i < n; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    // Rejects what the bit patterns alone let through: C0 80 decodes to 0, below the two-byte
    // minimum of 0x80, and ED A0 80 decodes to 0xD800, a surrogate.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    p += n;
  }
  return true;
}

const char* primName(Prim p) {
  switch (p) {
    case Prim::Boolean: return "Boolean";
    case Prim::Byte: return "Byte";
    case Prim::Char: return "Char";
    case Prim::Decimal: return "Decimal";
    case Prim::Double: return "Double";
    case Prim::Int16: return "Int16";
    case Prim::Int32: return "Int32";
    case Prim::Int64: return "Int64";
    case Prim::SByte: return "SByte";
    case Prim::Single: return "Single";
    case Prim::TimeSpan: return "TimeSpan";
    case Prim::DateTime: return "DateTime";
    case Prim::UInt16: return "UInt16";
    case Prim::UInt32: return "UInt32";
    case Prim::UInt64: return "UInt64";
    case Prim::Null: return "Null";
    case Prim::String: return "String";
  }
  // Reached only by a number cast to Prim that matches no enumerator; callers can put the result
  // into a message without a null check.
  return "?";
}

const char* binTypeName(BinType t) {
  switch (t) {
    case BinType::Primitive: return "primitive";
    case BinType::String: return "string";
    case BinType::Object: return "object";
    case BinType::SystemClass: return "system class";
    case BinType::Class: return "class";
    case BinType::ObjectArray: return "object array";
    case BinType::StringArray: return "string array";
    case BinType::PrimitiveArray: return "primitive array";
  }
  return "?";
}

}  // namespace kv::nrbf
