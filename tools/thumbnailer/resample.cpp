#include <algorithm>
#include <cmath>

#include "tools/thumbnailer/thumbnailer.h"

namespace thumbnailer {

namespace {

// The weights of one output sample along one axis: the source samples under
// a tent centred on the output sample's centre, as wide as one source sample
// when enlarging and as one output sample when shrinking.
struct Taps {
  uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> AxisTaps(uint32_t in, uint32_t out) {
  std::vector<Taps> taps(out);
  const double scale = double(in) / double(out);
  const double radius = std::max(1.0, scale);
  for (uint32_t o = 0; o < out; ++o) {
    const double centre = (o + 0.5) * scale - 0.5;
    const int64_t lo = std::max<int64_t>(0, int64_t(std::floor(centre - radius)) + 1);
    const int64_t hi = std::min<int64_t>(int64_t(in) - 1, int64_t(std::ceil(centre + radius)) - 1);
    Taps& t = taps[o];
    double sum = 0;
    for (int64_t s = lo; s <= hi; ++s) sum += std::max(0.0, 1.0 - std::abs(double(s) - centre) / radius);
    if (sum <= 0) {  // a tent that falls between samples: the nearest one
      t.first = uint32_t(std::clamp<int64_t>(std::llround(centre), 0, int64_t(in) - 1));
      t.weights = {1.0f};
      continue;
    }
    t.first = uint32_t(lo);
    for (int64_t s = lo; s <= hi; ++s)
      t.weights.push_back(float(std::max(0.0, 1.0 - std::abs(double(s) - centre) / radius) / sum));
  }
  return taps;
}

}  // namespace

void FitSize(uint32_t width, uint32_t height, uint32_t size, uint32_t& outWidth, uint32_t& outHeight) {
  if (width >= height) {
    outWidth = size;
    outHeight = uint32_t(std::max<uint64_t>(1, (uint64_t(height) * size + width / 2) / width));
  } else {
    outHeight = size;
    outWidth = uint32_t(std::max<uint64_t>(1, (uint64_t(width) * size + height / 2) / height));
  }
}

RgbImage Resample(const RgbImage& source, uint32_t outWidth, uint32_t outHeight) {
  // Rows first into a float buffer, then columns: memory for one
  // outWidth x source.height picture.
  const std::vector<Taps> across = AxisTaps(source.width, outWidth);
  const std::vector<Taps> down = AxisTaps(source.height, outHeight);
  std::vector<float> rows(size_t{outWidth} * source.height * 3);
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* in = source.rgb.data() + size_t{y} * source.width * 3;
    float* out = rows.data() + size_t{y} * outWidth * 3;
    for (uint32_t x = 0; x < outWidth; ++x) {
      float c[3] = {0, 0, 0};
      const Taps& t = across[x];
      for (size_t k = 0; k < t.weights.size(); ++k)
        for (int ch = 0; ch < 3; ++ch) c[ch] += t.weights[k] * in[(t.first + k) * 3 + ch];
      for (int ch = 0; ch < 3; ++ch) out[x * 3 + ch] = c[ch];
    }
  }
  RgbImage result;
  result.width = outWidth;
  result.height = outHeight;
  result.rgb.resize(size_t{outWidth} * outHeight * 3);
  for (uint32_t y = 0; y < outHeight; ++y) {
    const Taps& t = down[y];
    for (size_t i = 0; i < size_t{outWidth} * 3; ++i) {
      float c = 0;
      for (size_t k = 0; k < t.weights.size(); ++k) c += t.weights[k] * rows[(t.first + k) * outWidth * 3 + i];
      result.rgb[size_t{y} * outWidth * 3 + i] = uint8_t(std::clamp(std::lround(c), 0L, 255L));
    }
  }
  return result;
}

}  // namespace thumbnailer
