// What a share costs on the main thread after the capture: stamping the logo onto a
// 1280x720 shot and writing it as PNG, against copying the shot (the baseline). The shot
// is noise, the worst case for the PNG encoder; a real screen compresses better.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "engine/render/image.h"
#include "game/online/social_utils.h"

namespace kv {
namespace {

Image shot() {
  Image i;
  i.width = 1280;
  i.height = 720;
  i.pixels.resize(size_t(1280) * 720 * 4);
  for (size_t k = 0; k < i.pixels.size(); ++k) i.pixels[k] = uint8_t(k * 2654435761u >> 24);
  return i;
}

const Image& logo() {
  static Image l = [] {
    Image i;
    loadImage(std::string(KV_SOURCE_DIR) + "/content/textures/ui/share_logo.png", i);
    return i;
  }();
  return l;
}

void BM_CopyShot(benchmark::State& st) {
  Image base = shot();
  for (auto _ : st) {
    Image c = base;
    benchmark::DoNotOptimize(c.pixels.data());
  }
}
BENCHMARK(BM_CopyShot)->Unit(benchmark::kMillisecond);

void BM_StampLogo(benchmark::State& st) {
  Image base = shot();
  for (auto _ : st) {
    Image c = base;
    SocialUtils::CombineTexture(c, logo());
    benchmark::DoNotOptimize(c.pixels.data());
  }
}
BENCHMARK(BM_StampLogo)->Unit(benchmark::kMillisecond);

void BM_StampAndWritePng(benchmark::State& st) {
  Image base = shot();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kv-share-bench-" + std::to_string(::getpid()) + ".png")).string();
  for (auto _ : st) {
    Image c = base;
    SocialUtils::CombineTexture(c, logo());
    benchmark::DoNotOptimize(writePng(path, c));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_StampAndWritePng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
