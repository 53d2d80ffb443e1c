// A strict, bounded reader of the MS-NRBF binary serialisation format, the form the
// save file and the cloud copy are in. parse() turns a stream into a flat graph of
// records (objects, their member values, class metadata) without interpreting the
// classes; the save codec then walks the graph from the root.
//
// Everything is checked before it is trusted: every declared length against the bytes
// left (and against a limit) before anything is allocated; record count and nesting
// depth are bounded; unknown record kinds, duplicate ids, dangling references and bad
// UTF-8 are errors. Bytes after the message end are left unread (and counted). Strings are views into the input,
// which must outlive the graph.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::nrbf {

enum class Prim : uint8_t {
  Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9, SByte = 10,
  Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16, Null = 17, String = 18,
};

enum class BinType : uint8_t {
  Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5, StringArray = 6,
  PrimitiveArray = 7,
};

struct Limits {
  uint32_t maxRecords = 1u << 18;
  uint32_t maxDepth = 32;
  uint32_t maxStringBytes = 1u << 20;
  uint32_t maxMembers = 1024;
  uint32_t maxArrayLength = 1u << 16;
  // Value slots over all arrays and class records; null runs can declare many slots
  // in few bytes, so this is what bounds memory.
  uint32_t maxSlots = 1u << 18;
};

struct Value {
  enum Kind : uint8_t { Null, Primitive, Ref, Inline };
  Kind kind = Null;
  Prim prim = Prim::Null;  // Primitive
  uint32_t object = 0;     // Inline, Ref: object index; Decimal: its text's length
  uint64_t bits = 0;       // Primitive: the value's bits (Char: code point; Decimal: text offset); Ref: the id
};

struct Member {
  std::string_view name;
  BinType type = BinType::Primitive;
  Prim prim = Prim::Null;       // Primitive, PrimitiveArray
  std::string_view className;   // SystemClass, Class
  int32_t libraryId = 0;        // Class
};

struct ClassMeta {
  std::string_view name;
  bool system = false;
  int32_t libraryId = 0;
  uint32_t firstMember = 0, memberCount = 0;
  std::string_view bytes;  // the whole metadata as stored: equal bytes mean equal classes
};

// A range of the input, kept small so that objects stay compact.
struct Span {
  uint32_t offset = 0, size = 0;
};

struct Object {
  enum Kind : uint8_t { Class, String, Array };
  Kind kind = Class;
  BinType elemType = BinType::Object;  // Array
  Prim elemPrim = Prim::Null;          // Array of primitives
  int32_t id = 0;
  uint32_t meta = 0;              // Class: index into Graph::classes
  uint32_t first = 0, count = 0;  // Class: member values; Array: element values
  Span text;                      // String: its text; primitive Array: the raw element bytes
  Span elemClass;                 // Array of a class: its name
};

// Open-addressed map from object id to object index.
class IdMap {
 public:
  void clear();
  // False if the id is present already.
  bool insert(int32_t id, uint32_t index);
  // The index, or UINT32_MAX.
  uint32_t find(int32_t id) const;

 private:
  struct Slot {
    int32_t id;
    uint32_t index;
  };
  void grow();
  std::vector<Slot> slots_;
  uint32_t size_ = 0;
};

struct Library {
  int32_t id;
  std::string_view name;
};

struct Graph {
  std::string_view input;
  int32_t rootId = 0;
  size_t trailingBytes = 0;  // after the message end, not read
  std::vector<Object> objects;
  std::vector<Value> values;
  std::vector<ClassMeta> classes;
  std::vector<Member> members;
  std::vector<Library> libraries;
  IdMap ids;

  // Object index for an id, or UINT32_MAX.
  uint32_t find(int32_t id) const { return ids.find(id); }
  const Member& member(const ClassMeta& c, uint32_t i) const { return members[c.firstMember + i]; }
  std::string_view decimalText(const Value& v) const { return input.substr(v.bits, v.object); }
  std::string_view view(Span s) const { return input.substr(s.offset, s.size); }
};

// Fills `graph` (cleared first, so one graph can be reused without new allocations).
// False with a message naming the byte offset on any defect.
bool parse(std::string_view bytes, Graph& graph, std::string& error, const Limits& limits = {});

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool validUtf8(std::string_view s);

const char* primName(Prim p);
const char* binTypeName(BinType t);

}  // namespace kv::nrbf
