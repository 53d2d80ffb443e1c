/*
 * Turns a recorded round into a compact byte string and back, refusing bytes that break the
 * format's limits. encodeReplay sends the head, preferences, profile, frames, ball hashes, path
 * and outcome through a Writer, deflates the result and puts it behind four magic bytes and a
 * version byte; decodeReplay undoes this with a Reader. Frames and path are stored as changes from
 * what came before, so both sides must update the same running state in the same order. Any change
 * to the order or form of a field changes the file format.
 */
#include "game/replay/replay.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace kv {

#ifndef KV_BUILD_ID
#define KV_BUILD_ID "dev"
#endif

const std::string& replayBuildId() {
  static const std::string id = KV_BUILD_ID;
  return id;
}

double Replay::seconds() const {
  double s = 0;
  for (auto& f : frames) s += f.dt;
  return s;
}

// FNV-1a over the twelve bytes of the position, low byte first, cut down to 4 bits. It works on
// the exact bits, so the smallest drift can show and even 0.0 and -0.0 count as different inputs.
// Differing hashes prove differing positions, but equal ones do not prove equality: there are only
// 16 values.
uint8_t ballHash(const Vec3& p) {
  uint32_t h = 2166136261u;
  for (float v : {p.x, p.y, p.z}) {
    uint32_t b = bitCast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
      h ^= (b >> (8 * i)) & 0xff;
      h *= 16777619u;
    }
  }
  // The three shifts together XOR all eight hex digits of h into the lowest one, so the 4 bits
  // kept depend on the whole word.
  h ^= h >> 16;
  h ^= h >> 8;
  return static_cast<uint8_t>((h ^ (h >> 4)) & 0xf);
}

namespace {

constexpr char kMagic[4] = {'K', 'V', 'R', 'P'};
// Touch and mouse positions are kept in whole pixels (what a mouse gives), sticks in 1/32767 (the pad's own
// steps), frame times in 1/8000 s when they fall on that grid.
constexpr float kPosUnit = 1.f;
constexpr float kStickUnit = 32767.f;
constexpr double kDtUnit = 8000.0;

// Appends fields to a byte string, with fixed-size numbers low byte first on any host. Each form
// here has a counterpart in Reader that must stay its exact inverse.
class Writer {
 public:
  std::string out;
  void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
  // 0x02, and anything below 128 takes one byte.
  void varint(uint64_t v) {
    while (v >= 0x80) {
      u8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    u8(static_cast<uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short too: 0, -1, 1, -2
  // become 0, 1, 2, 3.
  void zigzag(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void f32(float v) { u32(bitCast<uint32_t>(v)); }
  void f64(double v) { u64(bitCast<uint64_t>(v)); }
  void str(std::string_view s) {
    varint(s.size());
    out.append(s);
  }
  void vec3(const Vec3& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
  // The field forms the Reader has too, so one list of fields serves both ways.
  void flag(bool v) { u8(v ? 1 : 0); }
  template <class T> void whole(T v) { zigzag(static_cast<int64_t>(v)); }
  void str(std::string_view s, size_t) { str(s); }
};

// Reads what Writer wrote, from bytes that may be damaged. A failure sticks, as nothing sets ok_
// back to true, and reads past the end give zeros, so a caller may read a run of fields and check
// ok() once afterwards. Loops over a stored count test ok() on each pass. The view is not owned:
// the bytes must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == d_.size(); }
  size_t left() const { return d_.size() - pos_; }
  void fail() { ok_ = false; }
  uint8_t u8() {
    if (pos_ >= d_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<uint8_t>(d_[pos_++]);
  }
  uint64_t varint() {
    uint64_t v = 0;
    // Takes ten bytes at most, as 64 bits need; if the tenth still announces another, the number
    // is damaged.
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = u8();
      if (!ok_) return 0;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    ok_ = false;
    return 0;
  }
  int64_t zigzag() {
    uint64_t v = varint();
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
  }
  // A count of items of at least `minBytes` each, bounded by what is left.
  size_t count(size_t minBytes, size_t max) {
    uint64_t n = varint();
    // Ties the count to the bytes that are really there, so a few damaged bytes cannot make a
    // caller reserve room for millions of items. The cap is tested first, so the product is formed
    // only for an n within it.
    if (!ok_ || n > max || n * std::max<size_t>(minBytes, 1) > left()) {
      ok_ = false;
      return 0;
    }
    return static_cast<size_t>(n);
  }
  int32_t i32() {
    int64_t v = zigzag();
    if (v < INT32_MIN || v > INT32_MAX) ok_ = false;
    return ok_ ? static_cast<int32_t>(v) : 0;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(u8()) << (8 * i);
    return v;
  }
  float f32() { return bitCast<float>(u32()); }
  double f64() { return bitCast<double>(u64()); }
  std::string str(size_t max = 1u << 20) {
    size_t n = count(1, max);
    if (!ok_) return {};
    std::string s(d_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  Vec3 vec3() {
    // Declarators in one declaration are evaluated left to right, which keeps x, y, z in file
    // order; as function arguments the three reads could happen in any order.
    float x = f32(), y = f32(), z = f32();
    return {x, y, z};
  }
  // The Writer's field forms, reading into the field.
  void u64(uint64_t& v) { v = u64(); }
  void f32(float& v) { v = f32(); }
  void f64(double& v) { v = f64(); }
  void vec3(Vec3& v) { v = vec3(); }
  void flag(bool& v) { v = u8() != 0; }
  // A whole number of the field's type; one that does not fit is damage.
  template <class T> void whole(T& v) {
    const int64_t x = zigzag();
    if (x < static_cast<int64_t>(std::numeric_limits<T>::min()) || x > static_cast<int64_t>(std::numeric_limits<T>::max()))
      ok_ = false;
    v = ok_ ? static_cast<T>(x) : T{};
  }
  void str(std::string& v, size_t max) { v = str(max); }

 private:
  std::string_view d_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Rounds to the nearest whole step, halves away from zero. The product is taken in double, so a
// float's own precision does not blur the result.
int64_t grid(float v, float unit) { return static_cast<int64_t>(std::llround(static_cast<double>(v) * unit)); }
float ungrid(int64_t q, float unit) { return static_cast<float>(static_cast<double>(q) / unit); }

// Frame flags.
enum : uint8_t {
  // The first two bits say how the frame time is stored: unchanged, in grid steps, or as a raw
  // float when neither is set. Each other bit marks a group that follows, in the order of the
  // bits. All eight are taken.
  kDtSame = 1 << 0,
  kDtGrid = 1 << 1,
  kTouches = 1 << 2,
  kKeys = 1 << 3,
  kSticks = 1 << 4,
  kAccel = 1 << 5,
  kMouse = 1 << 6,
  kExtra = 1 << 7,
};

bool sameTouches(const std::vector<RawInput::Finger>& a, const std::vector<RawInput::Finger>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].phase != b[i].phase || a[i].position != b[i].position) return false;
  return true;
}

// The fields of the frame clock, of the head and of the outcome, in their order in the
// file: written from a const record by a Writer, read into a record by a Reader.
template <class IO, class Clock> void clockFields(IO& io, Clock& c) {
  auto& t = c.time;
  io.f32(t.deltaTime);
  io.f32(t.unscaledDeltaTime);
  io.f32(t.fixedDeltaTime);
  io.f32(t.timeScale);
  io.f32(t.maximumDeltaTime);
  io.f64(t.time);
  io.f64(t.unscaledTime);
  io.f64(t.fixedTime);
  io.whole(t.frameCount);
  io.flag(t.inFixedStep);
  io.f64(c.accumulator);
}

template <class IO, class R> void headFields(IO& io, R& r) {
  io.str(r.buildId, 256);
  io.u64(r.seed);
  io.whole(r.recordedAtUtcTicks);
  io.str(r.scene, 64);
  io.whole(r.level);
  io.whole(r.difficulty);
  io.whole(r.screenWidth);
  io.whole(r.screenHeight);
  clockFields(io, r.clock);
}

template <class IO, class O> void outcomeFields(IO& io, O& o) {
  io.flag(o.ended);
  io.whole(o.gems);
  io.whole(o.totalGems);
  io.whole(o.coins);
  io.whole(o.falls);
  io.whole(o.score);
  io.f32(o.timeLeft);
  io.str(o.wayToEnd, 64);
  io.vec3(o.ballPosition);
  io.whole(o.frame);
}

// A clock that would stall or spin the frame loop is no recording of ours.
bool saneClock(const World::ClockState& c) {
  const Time& t = c.time;
  auto finite = [](double v) { return std::isfinite(v); };
  return finite(t.deltaTime) && finite(t.fixedDeltaTime) && t.fixedDeltaTime >= 0.001f && t.fixedDeltaTime <= 1 &&
         finite(t.timeScale) && finite(t.maximumDeltaTime) && t.maximumDeltaTime > 0 && t.maximumDeltaTime <= 10 &&
         finite(t.time) && finite(t.unscaledTime) && finite(t.fixedTime) && finite(c.accumulator);
}

// Writes for each frame only the groups that differ from the frame before. keyIds, fingerPos,
// prevMouse and prevDt are the running state that readFrames rebuilds, so an update added here
// needs its twin there.
void writeFrames(Writer& w, const std::vector<ReplayFrame>& frames) {
  w.varint(frames.size());
  std::map<std::string, uint32_t> keyIds;
  RawInput prev;
  // No real frame time is negative, so the first frame never counts as unchanged, which readFrames
  // would refuse.
  float prevDt = -1;
  std::map<int, Vec2> fingerPos;
  Vec2 prevMouse{0, 0};
  for (const ReplayFrame& f : frames) {
    const RawInput& in = f.input;
    uint8_t flags = 0;
    int64_t dtq = grid(f.dt, static_cast<float>(kDtUnit));
    // The times are compared by their bits, because playback needs exactly the recorded value. The
    // grid is used only if the reader's division gives back the same float: 0.02 s is 160 steps
    // and fits, while 1/60 s is 133.3 steps and goes out raw.
    if (bitCast<uint32_t>(f.dt) == bitCast<uint32_t>(prevDt))
      flags |= kDtSame;
    else if (dtq >= 0 && bitCast<uint32_t>(static_cast<float>(dtq / kDtUnit)) == bitCast<uint32_t>(f.dt))
      flags |= kDtGrid;
    if (!sameTouches(in.touches, prev.touches)) flags |= kTouches;
    if (in.held != prev.held) flags |= kKeys;
    if (in.stick != prev.stick || in.rightStick != prev.rightStick) flags |= kSticks;
    if (in.hasAccel != prev.hasAccel || (in.hasAccel && in.accel != prev.accel)) flags |= kAccel;
    if (in.mouse != prev.mouse || in.mousePresent != prev.mousePresent) flags |= kMouse;
    // Wheel and text belong to a single frame, so they are compared with empty and not with the
    // previous frame.
    if (in.wheel != Vec2(0) || !in.text.empty()) flags |= kExtra;
    w.u8(flags);
    if (!(flags & kDtSame)) {
      if (flags & kDtGrid) w.varint(static_cast<uint64_t>(dtq));
      else w.f32(f.dt);
    }
    if (flags & kTouches) {
      w.varint(in.touches.size());
      // Becomes the new fingerPos, so a finger missing from this list loses its base and starts
      // from zero if it returns.
      std::map<int, Vec2> next;
      for (auto& t : in.touches) {
        w.zigzag(t.id);
        w.u8(static_cast<uint8_t>(t.phase));
        Vec2 base = fingerPos.count(t.id) ? fingerPos[t.id] : Vec2(0);
        // Subtracts two rounded positions instead of rounding their difference, so no error builds
        // up over a long drag. A finger at x 400 and then 405 is stored as 400 and then 5.
        w.zigzag(grid(t.position.x, kPosUnit) - grid(base.x, kPosUnit));
        w.zigzag(grid(t.position.y, kPosUnit) - grid(base.y, kPosUnit));
        next[t.id] = t.position;
      }
      fingerPos = std::move(next);
    }
    if (flags & kKeys) {
      w.varint(in.held.size());
      for (auto& k : in.held) {
        auto it = keyIds.find(k);
        if (it == keyIds.end()) {
          // A new key is announced by the next free id followed by its name; from then on the id
          // alone is enough. The first key goes out as 0 and its name, the second as 1 and its
          // name. The size passed to emplace is read before the insertion, so it equals the id
          // just written.
          w.varint(keyIds.size());
          w.str(k);
          keyIds.emplace(k, static_cast<uint32_t>(keyIds.size()));
        } else {
          w.varint(it->second);
        }
      }
    }
    if (flags & kSticks) {
      // Sticks are stored as absolute steps, not as changes, so they need no running state of
      // their own.
      for (float v : {in.stick.x, in.stick.y, in.rightStick.x, in.rightStick.y}) w.zigzag(grid(v, kStickUnit));
    }
    if (flags & kAccel) {
      w.u8(in.hasAccel ? 1 : 0);
      if (in.hasAccel) w.vec3(in.accel);
    }
    if (flags & kMouse) {
      w.u8(in.mousePresent ? 1 : 0);
      w.zigzag(grid(in.mouse.x, kPosUnit) - grid(prevMouse.x, kPosUnit));
      w.zigzag(grid(in.mouse.y, kPosUnit) - grid(prevMouse.y, kPosUnit));
      prevMouse = in.mouse;
    }
    if (flags & kExtra) {
      w.f32(in.wheel.x);
      w.f32(in.wheel.y);
      w.str(in.text);
    }
    prev = in;
    prevDt = f.dt;
  }
}

// Rebuilds each frame from the one before plus the groups its flags announce. It returns false at
// the first value out of range, and frames may then hold the part already read, so the caller has
// to drop it.
bool readFrames(Reader& r, std::vector<ReplayFrame>& frames) {
  // A frame takes at least its flag byte, so n cannot exceed the bytes left when room is reserved.
  size_t n = r.count(1, kMaxReplayFrames);
  if (!r.ok()) return false;
  frames.reserve(n);
  std::vector<std::string> keys;
  RawInput prev;
  float prevDt = 0;
  std::map<int, Vec2> fingerPos;
  Vec2 prevMouse{0, 0};
  for (size_t i = 0; i < n && r.ok(); ++i) {
    ReplayFrame f;
    RawInput in = prev;
    // Everything else carries over from the previous frame, but a scroll or typed text would
    // repeat on every later frame if it were kept.
    in.wheel = {0, 0};
    in.text.clear();
    uint8_t flags = r.u8();
    if (flags & kDtSame) {
      // The first frame has no earlier time to repeat.
      if (i == 0) return false;
      f.dt = prevDt;
    } else if (flags & kDtGrid) {
      uint64_t q = r.varint();
      // Ten seconds is 80000 steps, the same limit as for raw times below.
      if (q > 10 * kDtUnit) return false;
      f.dt = static_cast<float>(static_cast<double>(q) / kDtUnit);
    } else {
      f.dt = r.f32();
    }
    if (!std::isfinite(f.dt) || f.dt < 0 || f.dt > 10) return false;
    if (flags & kTouches) {
      size_t tn = r.count(3, 64);
      in.touches.clear();
      std::map<int, Vec2> next;
      for (size_t k = 0; k < tn && r.ok(); ++k) {
        RawInput::Finger t;
        int64_t id = r.zigzag();
        if (id < -1000000 || id > 1000000) return false;
        t.id = static_cast<int>(id);
        uint8_t phase = r.u8();
        if (phase > static_cast<uint8_t>(TouchPhase::Canceled)) return false;
        t.phase = static_cast<TouchPhase>(phase);
        Vec2 base = fingerPos.count(t.id) ? fingerPos[t.id] : Vec2(0);
        int64_t dx = r.zigzag(), dy = r.zigzag();
        if (std::llabs(dx) > (1ll << 40) || std::llabs(dy) > (1ll << 40)) return false;
        t.position = {ungrid(grid(base.x, kPosUnit) + dx, kPosUnit), ungrid(grid(base.y, kPosUnit) + dy, kPosUnit)};
        // Ids must rise strictly: 2, 5 passes, while 5, 2 and 2, 2 are refused. writeFrames keeps
        // the order it is given, so the recorded touches have to be sorted by id already.
        if (!in.touches.empty() && in.touches.back().id >= t.id) return false;  // by finger id, once each
        next[t.id] = t.position;
        in.touches.push_back(t);
      }
      fingerPos = std::move(next);
    }
    if (flags & kKeys) {
      size_t kn = r.count(1, 256);
      in.held.clear();
      for (size_t k = 0; k < kn && r.ok(); ++k) {
        uint64_t id = r.varint();
        // An id equal to the table's size introduces a new key, and a larger one would skip an
        // entry. The name is stored even if reading it failed, so keys[id] below stays within the
        // table, and the loop then ends on ok().
        if (id == keys.size()) {
          if (keys.size() >= 512) return false;
          keys.push_back(r.str(64));
        } else if (id > keys.size()) {
          return false;
        }
        in.held.insert(keys[id]);
      }
    }
    if (flags & kSticks) {
      float v[4];
      for (float& x : v) {
        int64_t q = r.zigzag();
        // Allows up to twice the full deflection, so stick values from -2 to 2 are accepted.
        if (q < -32767 * 2 || q > 32767 * 2) return false;
        x = ungrid(q, kStickUnit);
      }
      in.stick = {v[0], v[1]};
      in.rightStick = {v[2], v[3]};
    }
    if (flags & kAccel) {
      in.hasAccel = r.u8() != 0;
      if (in.hasAccel) {
        in.accel = r.vec3();
        if (!std::isfinite(in.accel.x) || !std::isfinite(in.accel.y) || !std::isfinite(in.accel.z)) return false;
      }
    }
    if (flags & kMouse) {
      in.mousePresent = r.u8() != 0;
      int64_t dx = r.zigzag(), dy = r.zigzag();
      if (std::llabs(dx) > (1ll << 40) || std::llabs(dy) > (1ll << 40)) return false;
      in.mouse = {ungrid(grid(prevMouse.x, kPosUnit) + dx, kPosUnit), ungrid(grid(prevMouse.y, kPosUnit) + dy, kPosUnit)};
      prevMouse = in.mouse;
    }
    if (flags & kExtra) {
      in.wheel.x = r.f32();
      in.wheel.y = r.f32();
      if (!std::isfinite(in.wheel.x) || !std::isfinite(in.wheel.y)) return false;
      in.text = r.str(256);
    }
    f.input = in;
    prev = in;
    prevDt = f.dt;
    frames.push_back(std::move(f));
  }
  return r.ok();
}

std::optional<std::string> deflateBytes(const std::string& in) {
  // compressBound gives the largest size the result can have, so one call is enough. compress2
  // takes n as the room available and sets it to the size used.
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::string out(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
                static_cast<uLong>(in.size()), 9) != Z_OK)
    return std::nullopt;
  out.resize(n);
  return out;
}

// Inflates piece by piece and gives up once the output passes max, so a small input that expands
// enormously costs no more than max plus one 16 KB piece.
std::optional<std::string> inflateBytes(std::string_view in, size_t max) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - z.avail_out);
    if (out.size() > max) {
      // Any code other than Z_STREAM_END would do: it makes done false while still passing through
      // inflateEnd.
      rc = Z_MEM_ERROR;
      break;
    }
    // The output test is needed because a full buffer can mean that zlib holds more to give even
    // with all the input consumed.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // truncated
  }
  // The stream must end exactly where the input does, so bytes added behind it are refused as
  // well.
  bool done = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!done) return std::nullopt;
  return out;
}

}  // namespace

// Rounds input to the values readFrames will rebuild. A round has to be played with the rounded
// input, or its playback would see slightly different numbers: a mouse at 12.6 becomes 13, and a
// stick at 0.5 becomes 16384 / 32767, about 0.500015. Acceleration and wheel are stored as raw
// floats and need no rounding.
void quantizeRawInput(RawInput& in) {
  auto q = [](float v, float unit) { return ungrid(grid(v, unit), unit); };
  for (auto& t : in.touches) t.position = {q(t.position.x, kPosUnit), q(t.position.y, kPosUnit)};
  in.mouse = {q(in.mouse.x, kPosUnit), q(in.mouse.y, kPosUnit)};
  in.stick = {q(in.stick.x, kStickUnit), q(in.stick.y, kStickUnit)};
  in.rightStick = {q(in.rightStick.x, kStickUnit), q(in.rightStick.y, kStickUnit)};
}

std::string encodeReplay(const Replay& r) {
  Writer w;
  headFields(w, r);
  w.varint(r.prefs.size());
  for (auto& p : r.prefs) {
    w.str(p.key);
    w.u8(static_cast<uint8_t>(p.type));
    if (p.type == ReplayPref::Type::Int) w.zigzag(p.intValue);
    else if (p.type == ReplayPref::Type::Float) w.f32(p.floatValue);
    else w.str(p.text);
  }
  w.str(r.profile);
  writeFrames(w, r.frames);
  w.varint(r.ballHashes.size());
  // Two hashes share a byte, the earlier one in the low half. With an odd count the last high half
  // is zero: three hashes take two bytes.
  for (size_t i = 0; i < r.ballHashes.size(); i += 2)
    w.u8(static_cast<uint8_t>((r.ballHashes[i] & 0xf) | (i + 1 < r.ballHashes.size() ? (r.ballHashes[i + 1] & 0xf) << 4 : 0)));
  // The path in centimetres, each sample as its change of pace from the one before (the
  // ball rolls smoothly: mostly a byte an axis).
  w.varint(r.path.size());
  int64_t p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  for (auto& s : r.path) {
    const int64_t q[3] = {grid(s.x, 100), grid(s.y, 100), grid(s.z, 100)};
    for (int a = 0; a < 3; ++a) {
      // Stores the change of speed on each axis, with position and speed both starting at zero.
      // Positions of 100, 103 and 106 cm are written as 100, -97 and 0, and steady motion goes on
      // as zeros.
      w.zigzag(q[a] - p[a] - v[a]);
      v[a] = q[a] - p[a];
      p[a] = q[a];
    }
  }
  outcomeFields(w, r.outcome);

  // Magic and version stay outside the deflated part, so decodeReplay can turn away other files
  // before inflating anything. If deflating fails, only these five bytes are returned, and
  // decodeReplay refuses them as damaged.
  std::string out(kMagic, 4);
  out.push_back(static_cast<char>(Replay::kFormatVersion));
  out += deflateBytes(w.out).value_or(std::string());
  return out;
}

// Gives back a complete replay or nothing, with the reason in error unless that is null. Size,
// magic and version are checked before the costlier inflate. Later range checks mostly just mark
// the Reader as failed, and the ok() tests further down turn that into a refusal.
std::optional<Replay> decodeReplay(std::string_view bytes, std::string* error) {
  auto bad = [&](const char* why) -> std::optional<Replay> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.size() > kMaxReplayBytes) return bad("the file is too big for a replay");
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) return bad("not a replay file");
  if (static_cast<uint8_t>(bytes[4]) != Replay::kFormatVersion) return bad("a replay of another format version");
  auto body = inflateBytes(bytes.substr(5), kMaxReplayInflated);
  if (!body) return bad("the replay's data is damaged");
  Reader rd(*body);
  Replay r;
  headFields(rd, r);
  // A scene is loaded by this name: a plain name only, never a path.
  if (r.scene.empty() || r.scene.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                             std::string::npos)
    rd.fail();
  if (r.screenWidth < 16 || r.screenWidth > 16384 || r.screenHeight < 16 || r.screenHeight > 16384) rd.fail();
  if (!saneClock(r.clock)) rd.fail();
  // A preference takes at least three bytes: the key's length, the type and a value.
  size_t np = rd.count(3, 64);
  for (size_t i = 0; i < np && rd.ok(); ++i) {
    ReplayPref p;
    p.key = rd.str(64);
    uint8_t t = rd.u8();
    if (t > 2) rd.fail();
    p.type = static_cast<ReplayPref::Type>(t);
    if (p.type == ReplayPref::Type::Int) p.intValue = rd.i32();
    else if (p.type == ReplayPref::Type::Float) p.floatValue = rd.f32();
    else p.text = rd.str(256);
    r.prefs.push_back(std::move(p));
  }
  r.profile = rd.str(1u << 20);
  // A failure anywhere in the head, clock, preferences or profile also surfaces here, under the
  // same message.
  if (!rd.ok() || !readFrames(rd, r.frames)) return bad("the replay's frames are damaged");
  size_t nh = static_cast<size_t>(rd.varint());
  // Not read through count(), as two hashes share a byte: five of them need three bytes.
  if (nh > kMaxReplayFrames || (nh + 1) / 2 > rd.left()) rd.fail();
  for (size_t i = 0; i < nh && rd.ok(); i += 2) {
    uint8_t b = rd.u8();
    r.ballHashes.push_back(b & 0xf);
    if (i + 1 < nh) r.ballHashes.push_back(b >> 4);
  }
  size_t npath = rd.count(3, kMaxReplayFrames);
  int64_t p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  for (size_t i = 0; i < npath && rd.ok(); ++i) {
    for (int a = 0; a < 3; ++a) {
      int64_t d = rd.zigzag();
      if (std::llabs(d) > (1ll << 36)) rd.fail();
      // Undoes the encoder's two differences, first to a speed and then to a position: 100, -97, 0
      // gives speeds 100, 3, 3 and positions 100, 103, 106.
      v[a] += d;
      p[a] += v[a];
      if (std::llabs(p[a]) > (1ll << 40) || std::llabs(v[a]) > (1ll << 40)) rd.fail();
    }
    r.path.push_back({ungrid(p[0], 100), ungrid(p[1], 100), ungrid(p[2], 100)});
  }
  outcomeFields(rd, r.outcome);
  if (!rd.ok()) return bad("the replay is damaged");
  // The fields must use up the body exactly; leftover bytes mean that its layout is not the one
  // read here.
  if (!rd.atEnd()) return bad("the replay has bytes after its end");
  return r;
}

}  // namespace kv
