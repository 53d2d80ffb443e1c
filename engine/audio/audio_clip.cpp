/*
 * Converts between WAVE bytes and interleaved float samples. decodeWav walks the chunks, checks
 * the format, scales samples to about -1..1 and resamples to the clip rate; encodeWav writes a
 * fixed 44-byte header and 16-bit samples.
 */
#include "engine/audio/audio_clip.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>

namespace kv {

namespace {
uint32_t u32(const std::string& b, size_t o) {
  return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 | uint32_t(uint8_t(b[o + 2])) << 16 |
         uint32_t(uint8_t(b[o + 3])) << 24;
}
uint16_t u16(const std::string& b, size_t o) { return uint16_t(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8); }
void put32(std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF)); }
void put16(std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); }
}  // namespace

std::shared_ptr<AudioClip> decodeWav(const std::string& b, std::string& err) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    err = "not a WAVE file";
    return nullptr;
  }
  int fmt = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t dataAt = 0, dataLen = 0;
  for (size_t o = 12; o + 8 <= b.size();) {
    uint32_t len = u32(b, o + 4);
    // A chunk that claims more bytes than the file holds is cut to what is there, so a truncated
    // file still yields its remaining samples and later reads stay in range.
    if (len > b.size() - o - 8) len = uint32_t(b.size() - o - 8);
    if (b.compare(o, 4, "fmt ") == 0 && len >= 16) {
      fmt = u16(b, o + 8);
      channels = u16(b, o + 10);
      rate = u32(b, o + 12);
      bits = u16(b, o + 22);
      // The sub-format's first two bytes sit 24 bytes into the chunk body, hence the minimum
      // length of 26.
      if (fmt == 0xFFFE && len >= 26) fmt = u16(b, o + 32);  // extensible: the sub-format
    } else if (b.compare(o, 4, "data") == 0) {
      dataAt = o + 8;
      dataLen = len;
    }
    // Chunks are padded to an even size, and the pad byte is not counted in len: a 5-byte chunk
    // advances by 14.
    o += 8 + len + (len & 1);
  }
  if (!channels || channels > 2 || !rate || rate > 384000 || !dataAt || !(fmt == 1 || fmt == 3) ||
      !(bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
    err = "unsupported WAVE format (PCM or float, 1-2 channels)";
    return nullptr;
  }
  size_t bps = bits / 8, n = dataLen / bps;
  std::vector<float> in(n);
  for (size_t i = 0; i < n; ++i) {
    const char* p = b.data() + dataAt + i * bps;
    float v = 0;
    if (fmt == 3 && bits == 32) std::memcpy(&v, p, 4);
    else if (bits == 8) v = (uint8_t(p[0]) - 128) / 128.f;
    else if (bits == 16) v = int16_t(u16(b, dataAt + i * bps)) / 32768.f;
    else if (bits == 24) v = float(int32_t(uint32_t(uint8_t(p[0])) << 8 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 24) >> 8) / 8388608.f;
    else v = float(int32_t(u32(b, dataAt + i * bps))) / 2147483648.f;
    in[i] = std::isfinite(v) ? v : 0.f;
  }
  auto c = std::make_shared<AudioClip>();
  c->channels = channels;
  if (rate == AudioClip::kRate) {
    c->samples = std::move(in);
  } else {
    // Linear resampling to the mixer's rate.
    size_t frames = n / channels, out = size_t(double(frames) * AudioClip::kRate / rate);
    c->samples.resize(out * channels);
    for (size_t i = 0; i < out; ++i) {
      double src = double(i) * rate / AudioClip::kRate;
      size_t j = size_t(src);
      float f = float(src - j);
      for (int ch = 0; ch < channels; ++ch) {
        // The last frame has no successor, so both indices are clamped to it. With no frames, out
        // is 0 and frames - 1 is not evaluated.
        float a = in[std::min(j, frames - 1) * channels + ch], bb = in[std::min(j + 1, frames - 1) * channels + ch];
        c->samples[i * channels + ch] = a + (bb - a) * f;
      }
    }
  }
  return c;
}

std::string encodeWav(const AudioClip& c) {
  std::string s = "RIFF";
  uint32_t data = uint32_t(c.samples.size() * 2);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data header make 36.
  put32(s, 36 + data);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, uint16_t(c.channels));
  put32(s, AudioClip::kRate);
  put32(s, AudioClip::kRate * c.channels * 2);
  put16(s, uint16_t(c.channels * 2));
  put16(s, 16);
  s += "data";
  put32(s, data);
  // Clamping comes first, because a sample beyond full scale would wrap to the opposite sign in 16
  // bits.
  for (float v : c.samples) put16(s, uint16_t(int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767))));
  return s;
}

}  // namespace kv
