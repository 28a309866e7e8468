/*
 * Builds a long film from the records of a short encoded one. Split cuts the encoded file into its
 * header, trees, per-record size entries, type bytes and record bodies. MakeLongFilm then lays
 * those pieces back out in a chosen play order behind a rewritten frame count. No frame beyond the
 * first cycle is ever encoded.
 */
#include "bench/seek/long_film.h"

#include <array>
#include <cstring>

#include "bench/decode/synthetic_movie.h"
#include "tests/support/zth_writer.h"

namespace bench {

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct Records {
  std::vector<uint8_t> head;      // header, with the tables cut out
  std::vector<uint8_t> trees;
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint32_t> sizeEntries;
  std::vector<uint8_t> types;
};

Records Split(const std::vector<uint8_t>& file) {
  Records r;
  // The record count is the value at offset 12, plus one more record when bit 0 at offset 20 is
  // set.
  const uint32_t n = U32(file, 12) + (U32(file, 20) & 1);
  r.head.assign(file.begin(), file.begin() + 104);
  // After the fixed 104-byte header come n four-byte size entries, then n type bytes, then the
  // trees, whose length is the value at offset 52.
  const size_t treesAt = 104 + size_t{n} * 5;
  r.trees.assign(file.begin() + treesAt, file.begin() + treesAt + U32(file, 52));
  size_t at = treesAt + r.trees.size();
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t entry = U32(file, 104 + 4 * size_t{k});
    r.sizeEntries.push_back(entry);
    r.types.push_back(file[104 + size_t{n} * 4 + k]);
    // The low two bits of a size entry are not part of the length, so they are masked off before
    // the body is cut.
    r.records.emplace_back(file.begin() + at, file.begin() + at + (entry & ~3u));
    at += entry & ~3u;
  }
  return r;
}

}  // namespace

std::vector<uint8_t> MakeLongFilm(const LongFilmSpec& spec) {
  const Footage footage = MakeFootage(spec.width, spec.height, static_cast<int>(spec.cycleFrames));
  zthtest::Movie m;
  m.width = spec.width;
  m.height = spec.height;
  m.frameRate = -6667;  // 15 frames a second
  m.images = footage.frames;
  m.palettes = {SixBitPalette(footage)};
  // Without restart points, the short film carries its extra record at index cycleFrames, which
  // the play order uses to join cycles.
  m.ringFrame = !spec.restartPoints;
  if (spec.restartPoints) m.restartPoints = {true};
  const Records r = Split(zthtest::EncodeMovie(m));
  // Play order: 0, 1 .. c-1, then (ring, 1 .. c-1) or (0, 1 .. c-1) again.
  std::vector<uint32_t> order;
  for (uint32_t f = 0; f < spec.frames; ++f) {
    const uint32_t inCycle = f % spec.cycleFrames;
    // With cycleFrames 300 and no restart points: frame 299 plays record 299, frame 300 plays
    // record 300 (the extra one) and frame 301 plays record 1. With restart points, frame 300
    // plays record 0. cycleFrames must be nonzero.
    order.push_back(inCycle == 0 && f > 0 && !spec.restartPoints ? spec.cycleFrames : inCycle);
  }
  std::vector<uint8_t> out = r.head;
  Put32(out, 12, spec.frames);
  // Clears bit 0 at offset 20, because the long film's record count already includes every record
  // it lists.
  Put32(out, 20, U32(out, 20) & ~1u);
  for (uint32_t k : order) {
    // The output is written in the same order Split reads it: size entries, type bytes, trees,
    // then the record bodies.
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, r.sizeEntries[k]);
  }
  for (uint32_t k : order) out.push_back(r.types[k]);
  out.insert(out.end(), r.trees.begin(), r.trees.end());
  for (uint32_t k : order) out.insert(out.end(), r.records[k].begin(), r.records[k].end());
  return out;
}

}  // namespace bench
