// A/V sync over a 30-second film at 15 frames per second with a 22050 Hz
// 16-bit track (a chunk every frame, one second ahead, as ZanthC writes it),
// played through each SDL sound back-end on SDL's disk driver.
//
// The device stream's position is read from the size of the disk driver's
// file while the film plays: the driver writes each buffer as the device
// takes it, through a stdio buffer, so the size steps up a buffer at a time;
// positions between the steps are interpolated by the clock. The sound that
// belongs to frame k starts k periods after the film's first sound sample in
// that stream. For every frame shown, the distance between the two is
// reported (largest and mean), beside the frame period.
//
//   build/release/bench/av_sync/bench_av_sync [seconds]

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder/sound_backend.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "platform/audio_sdl.h"
#include "platform/backend.h"
#include "platform/time.h"
#include "tests/support/device_stream.h"
#include "tests/support/run_program.h"
#include "tests/support/sound_material.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zth_writer.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kBytesPerSecond = kRate * 2;
constexpr uint32_t kPeriod = 6667;  // 10-us units: 15 frames per second

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<uint8_t> Film(uint32_t frames) {
  zthtest::Movie m;
  m.width = 64;
  m.height = 48;
  m.frameRate = -int32_t(kPeriod);
  std::vector<std::array<uint8_t, 3>> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i / 4), uint8_t(i / 4), uint8_t(i / 4)};
  m.palettes = {palette};
  const size_t samples = size_t(uint64_t{frames} * kPeriod * kRate / 100000);
  std::vector<int16_t> tone(samples);
  for (size_t i = 0; i < samples; ++i) tone[i] = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * double(i) / kRate)));
  const std::vector<uint8_t> pcm = zanth::test::ToBytes(tone);
  m.trackFormat[0] = (1u << 31) | (1u << 30) | (1u << 29) | kRate;
  m.sound.resize(frames);
  uint64_t given = 0;
  for (uint32_t f = 0; f < frames; ++f) {
    std::vector<uint8_t> image(64 * 48, uint8_t(f));
    m.images.push_back(image);
    const uint64_t amount = std::min<uint64_t>(zanth::test::SpreadAmount(f, kPeriod, kBytesPerSecond, given), pcm.size() - given);
    if (amount == 0) continue;
    m.sound[f][0] = zthtest::DpcmChunkBody(std::vector<uint8_t>(pcm.begin() + long(given), pcm.begin() + long(given + amount)),
                                           false, true);
    given += amount;
  }
  return m.images.empty() ? std::vector<uint8_t>{} : zthtest::EncodeMovie(m);
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

struct Step {
  double time;
  long size;
};

struct Result {
  uint32_t framesShown = 0;
  double largestMs = 0, meanMs = 0, wallSeconds = 0;
};

// Plays the film with the back-end installed; returns the distances.
Result Play(const std::string& film, const std::string& device, uint32_t frames) {
  Result result;
  ZanthHandle opened(ZanthOpen(film.c_str(), kZanthOpenAllTracks));
  Zanth* z = opened.get();
  if (!z) return result;
  std::vector<uint8_t> picture(64 * 48);
  ZanthSetOutput(z, 0, 0, 64, 48, picture.data(), 0);
  std::vector<Step> steps;
  std::vector<double> shown;
  const double start = Now();
  auto watch = [&] {
    const long size = FileSize(device);
    if (steps.empty() || size != steps.back().size) steps.push_back({Now(), size});
  };
  for (uint32_t f = 0; f < frames; ++f) {
    ZanthDecodeFrame(z);
    watch();
    shown.push_back(Now());
    if (f + 1 == frames) break;
    ZanthAdvance(z);
    while (ZanthNotYetDue(z)) {
      watch();
      platform::SleepMs(1);
    }
  }
  while (ZanthNotYetDue(z)) {
    watch();
    platform::SleepMs(1);
  }
  for (int i = 0; i < 300; ++i) {  // the last buffers reach the file
    watch();
    platform::SleepMs(1);
  }
  opened.reset();
  result.wallSeconds = Now() - start;
  const zthtest::DeviceStreamFacts facts = zthtest::Examine16BitMono(zthtest::ReadBytes(device));
  // The tone starts with a zero sample, which the stream shows as silence.
  const double firstSound = double(facts.firstSound - 1) * 2;
  // The stream position (bytes) at time t: interpolated between the steps.
  auto position = [&](double t) {
    auto next = std::lower_bound(steps.begin(), steps.end(), t, [](const Step& s, double v) { return s.time < v; });
    if (next == steps.begin()) return double(steps.front().size);
    if (next == steps.end()) return double(steps.back().size);
    const Step& before = *(next - 1);
    return double(before.size) + double(next->size - before.size) * (t - before.time) / (next->time - before.time);
  };
  double sum = 0;
  for (size_t k = 0; k < shown.size(); ++k) {
    const double soundMs = (position(shown[k]) - firstSound) * 1000.0 / kBytesPerSecond;
    const double frameMs = double(k) * kPeriod / 100.0;
    const double distance = std::abs(soundMs - frameMs);
    // The device has not started yet while frame 0 is shown.
    if (k == 0) continue;
    result.largestMs = std::max(result.largestMs, distance);
    sum += distance;
  }
  result.framesShown = uint32_t(shown.size());
  result.meanMs = shown.size() > 1 ? sum / double(shown.size() - 1) : 0;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  const uint32_t frames = uint32_t(seconds * 100000 / kPeriod);
  zthtest::TempDir dir("zanth_av_sync");
  const std::string film = dir.File("film.zth");
  const std::string device = dir.File("device.raw");
  zthtest::WriteWholeFile(film, Film(frames));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
  if (!platform::SdlAudioAvailable()) {
    std::fprintf(stderr, "bench_av_sync: SDL's disk audio driver is not available\n");
    return 1;
  }
  std::printf("A/V sync, %u frames (%.1f s) at a period of %.2f ms, 22050 Hz 16-bit mono, SDL disk driver\n", frames,
              seconds, kPeriod / 100.0);
  std::printf("| back-end | frames shown | largest distance (ms) | mean (ms) | largest / period | wall (s) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  const struct {
    const char* name;
    const platform::SoundBackend& table;
  } backends[] = {{"sdl (blocks)", platform::SdlSoundBackend()}, {"sdl-ring", platform::SdlRingSoundBackend()}};
  for (const auto& b : backends) {
    // A back-end stays installed for the SDL session: end it to choose anew.
    platform::ShutdownSdlAudio();
    if (!zanth::InstallSoundBackend(b.table)) {
      std::fprintf(stderr, "bench_av_sync: could not install %s\n", b.name);
      return 1;
    }
    const Result r = Play(film, device, frames);
    std::printf("| %s | %u | %.1f | %.1f | %.2f | %.2f |\n", b.name, r.framesShown, r.largestMs, r.meanMs,
                r.largestMs * 100.0 / kPeriod, r.wallSeconds);
  }
  return 0;
}
