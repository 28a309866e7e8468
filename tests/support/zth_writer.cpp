/*
 * Builds Zanther byte streams for tests: prefix trees written in preorder together with their
 * codes, video symbol streams coded against four shared big trees, palette-change chunks, DPCM
 * sound bodies, and whole files with header, size table, type table, tree block and frame records.
 * For a movie, EncodeImage turns each frame into a VideoStream of symbols, VideoTrees::For gathers
 * every value across all streams into trees, and only then can each stream be encoded, since codes
 * depend on the complete value sets. WalkTree is the single traversal used both to assign codes
 * and to serialise trees, so written trees and emitted codes agree. EncodeMovie ends by handing a
 * FileSpec to WriteFile.
 */
#include "tests/support/zth_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

namespace zthtest {

namespace {

// Walks a tree of `count` leaves of the given shape in preorder: internal(),
// leaf(index, code).
void WalkTree(size_t first, size_t count, Shape shape, Code code, const std::function<void()>& internal,
              const std::function<void(size_t, Code)>& leaf) {
  // A single leaf takes the code built so far; a one-leaf tree therefore gives its only leaf a
  // zero-length code.
  if (count == 1) {
    leaf(first, code);
    return;
  }
  internal();
  // Chain puts one leaf on the left at every level, so codes grow to count-1 bits; balanced splits
  // the leaves in half, e.g. 5 leaves split 2 and 3.
  const size_t left = shape == Shape::kChain ? 1 : count / 2;
  // The left branch appends a 0 bit and the right branch sets bit `length`, because the first bit
  // is stored lowest: right then left from the root gives bits 0b01, length 2.
  Code zero = code, one = code;
  zero.length++;
  // Codes past 32 bits cannot be emitted; such trees are only written, never coded with.
  if (code.length < 32) one.bits |= 1u << code.length;
  one.length++;
  WalkTree(first, left, shape, zero, internal, leaf);
  WalkTree(first + left, count - left, shape, one, internal, leaf);
}

}  // namespace

ByteTreeWriter::ByteTreeWriter(std::vector<uint8_t> leaves, Shape shape) : leaves_(std::move(leaves)), shape_(shape) {
  // An empty value set still becomes a one-leaf tree holding 0, so something is always written and
  // CodeOf(0) succeeds.
  if (leaves_.empty()) leaves_.push_back(0);
  // With duplicate leaf values, map::emplace keeps the first code and ignores later ones.
  WalkTree(0, leaves_.size(), shape_, Code{}, [] {}, [&](size_t i, Code c) { codes_.emplace(leaves_[i], c); });
}

void ByteTreeWriter::Write(BitWriter& w) const {
  // Each internal node is a 1 bit, each leaf a 0 bit plus its 8-bit value, and a final 0 bit
  // closes the tree.
  WalkTree(0, leaves_.size(), shape_, Code{}, [&] { w.Put(1, 1); },
           [&](size_t i, Code) {
             w.Put(0, 1);
             w.Put(leaves_[i], 8);
           });
  w.Put(0, 1);
}

BigTreeWriter::BigTreeWriter(std::vector<uint16_t> leaves, std::array<uint16_t, 3> escapes, Shape shape)
    : present_(true), leaves_(std::move(leaves)), escapes_(escapes), shape_(shape) {
  if (leaves_.empty()) leaves_.push_back(0);
  leafCodes_.resize(leaves_.size());
  WalkTree(0, leaves_.size(), shape_, Code{}, [] {}, [&](size_t i, Code c) { leafCodes_[i] = c; });
}

// The linear scan from leaf 0 returns the leftmost leaf's code for duplicated values; a value not
// in the tree throws.
Code BigTreeWriter::CodeOf(uint16_t v) const {
  for (size_t i = 0; i < leaves_.size(); ++i)
    if (leaves_[i] == v) return leafCodes_[i];
  throw std::runtime_error("value not in tree");
}

void BigTreeWriter::Write(BitWriter& w) const {
  // An absent tree is the single bit 0.
  if (!present_) {
    w.Put(0, 1);
    return;
  }
  // The low and high bytes of all leaf values each get a balanced byte tree, and each leaf is
  // later written as the two byte codes instead of 16 raw bits.
  std::set<uint8_t> lowSet, highSet;
  for (uint16_t v : leaves_) {
    lowSet.insert(static_cast<uint8_t>(v));
    highSet.insert(static_cast<uint8_t>(v >> 8));
  }
  const ByteTreeWriter low(std::vector<uint8_t>(lowSet.begin(), lowSet.end()));
  const ByteTreeWriter high(std::vector<uint8_t>(highSet.begin(), highSet.end()));
  // A present tree starts with bits 1, 1, then the low byte tree, a 1 bit, the high byte tree and
  // the three 16-bit escapes.
  w.Put(1, 1);
  w.Put(1, 1);
  low.Write(w);
  w.Put(1, 1);
  high.Write(w);
  for (uint16_t e : escapes_) w.Put(e, 16);
  WalkTree(0, leaves_.size(), shape_, Code{}, [&] { w.Put(1, 1); },
           [&](size_t i, Code) {
             w.Put(0, 1);
             const Code lc = low.CodeOf(static_cast<uint8_t>(leaves_[i]));
             const Code hc = high.CodeOf(static_cast<uint8_t>(leaves_[i] >> 8));
             w.PutCode(lc.bits, lc.length);
             w.PutCode(hc.bits, hc.length);
           });
  w.Put(0, 1);
}

void VideoStream::FullBlock(const uint8_t px[16]) {
  for (int r = 0; r < 4; ++r) {
    // Each 4-pixel row becomes two values with the left pixel in the low byte; row {1, 2, 3, 4}
    // gives 0x0403 then 0x0201.
    const uint8_t* row = px + 4 * r;
    Full(static_cast<uint16_t>(row[2] | row[3] << 8));  // a: right half, decoded first
    Full(static_cast<uint16_t>(row[0] | row[1] << 8));
  }
}

VideoTrees VideoTrees::For(const std::vector<VideoStream>& streams, Shape shape) {
  // One set per kind, indexed by the enum order kType to kFull; raw symbols are written directly
  // and need no tree.
  std::set<uint16_t> values[4];
  for (const VideoStream& s : streams)
    for (const VideoSymbol& sym : s.symbols)
      if (sym.kind != VideoSymbol::kRaw) values[sym.kind].insert(static_cast<uint16_t>(sym.value));
  std::set<uint16_t> all;
  for (auto& v : values) all.insert(v.begin(), v.end());
  // The escapes are the three highest 16-bit values used by no tree, found by scanning down from
  // 0xFFFF and shared by all four trees; if only 0xFFFF is used they are 0xFFFE, 0xFFFD, 0xFFFC.
  std::array<uint16_t, 3> escapes{};
  int found = 0;
  for (uint32_t v = 0xFFFF; found < 3; --v)
    if (!all.count(static_cast<uint16_t>(v))) escapes[found++] = static_cast<uint16_t>(v);
  auto make = [&](int kind) {
    // A kind that no stream uses gets an absent tree, written as one 0 bit with size field 16.
    if (values[kind].empty()) return BigTreeWriter();
    return BigTreeWriter(std::vector<uint16_t>(values[kind].begin(), values[kind].end()), escapes, shape);
  };
  VideoTrees t;
  t.type = make(VideoSymbol::kType);
  t.pair = make(VideoSymbol::kPair);
  t.pattern = make(VideoSymbol::kPattern);
  t.full = make(VideoSymbol::kFull);
  return t;
}

std::vector<uint8_t> VideoTrees::Block() const {
  BitWriter w;
  // The block order pattern, pair, full, type matches SizeFields.
  pattern.Write(w);
  pair.Write(w);
  full.Write(w);
  type.Write(w);
  return w.bytes();
}

std::vector<uint8_t> VideoTrees::Encode(const VideoStream& s) const {
  BitWriter w;
  for (const VideoSymbol& sym : s.symbols) {
    const BigTreeWriter* tree = nullptr;
    switch (sym.kind) {
      case VideoSymbol::kType: tree = &type; break;
      case VideoSymbol::kPair: tree = &pair; break;
      case VideoSymbol::kPattern: tree = &pattern; break;
      case VideoSymbol::kFull: tree = &full; break;
      // Raw symbols bypass the trees and write rawBits bits of the value as they are.
      case VideoSymbol::kRaw: w.Put(sym.value, sym.rawBits); continue;
    }
    // Throws for a value the trees were not built from, so a stream must be encoded with trees
    // made by For over a set that includes it.
    const Code c = tree->CodeOf(static_cast<uint16_t>(sym.value));
    w.PutCode(c.bits, c.length);
  }
  return w.bytes();
}

std::vector<uint8_t> PaletteWriter::Chunk() const {
  // One length byte plus the opcodes, rounded up to whole 4-byte words: 6 opcode bytes give
  // (1+6+3)/4 = 2 words, that is 8 bytes with one zero pad.
  const size_t length = (1 + ops_.size() + 3) / 4;
  // The length counts words and must fit its single byte.
  if (length > 255) throw std::runtime_error("palette chunk too long");
  std::vector<uint8_t> out(length * 4, 0);
  out[0] = static_cast<uint8_t>(length);
  std::copy(ops_.begin(), ops_.end(), out.begin() + 1);
  return out;
}

PaletteWriter PaletteWriter::Between(const std::vector<std::array<uint8_t, 3>>& previous,
                                     const std::vector<std::array<uint8_t, 3>>& next) {
  PaletteWriter w;
  uint32_t i = 0;
  // Both palettes need 256 entries. Unchanged entries become Keep runs of at most 128, so n-1 fits
  // in the low seven bits; each changed entry is a full colour. For example, 200 equal entries and
  // then a change give Keep(128), Keep(72), Colour.
  while (i < 256) {
    uint32_t same = 0;
    while (i + same < 256 && same < 128 && previous[i + same] == next[i + same]) ++same;
    if (same > 0) {
      w.Keep(same);
      i += same;
    } else {
      w.Colour(next[i][0], next[i][1], next[i][2]);
      ++i;
    }
  }
  return w;
}

std::vector<uint8_t> DpcmChunkBody(const std::vector<uint8_t>& pcm, bool stereo, bool sixteenBit) {
  const int channels = stereo ? 2 : 1;
  const size_t sampleBytes = sixteenBit ? 2 : 1;
  // Trailing bytes that do not fill a whole frame are ignored.
  const size_t frames = pcm.size() / (channels * sampleBytes);
  auto sample = [&](size_t f, int ch) -> uint32_t {
    const size_t at = (f * channels + ch) * sampleBytes;
    return sixteenBit ? uint32_t{pcm[at]} | uint32_t{pcm[at + 1]} << 8 : pcm[at];
  };
  const uint32_t mask = sixteenBit ? 0xFFFF : 0xFF;
  // Delta byte sets per tree: [channel][low/high].
  std::set<uint8_t> sets[2][2];
  // Deltas are taken per channel against the previous frame and wrapped to the sample width: in
  // 8-bit, 0x02 after 0xFE gives 0x04.
  for (size_t f = 1; f < frames; ++f)
    for (int ch = 0; ch < channels; ++ch) {
      const uint32_t d = (sample(f, ch) - sample(f - 1, ch)) & mask;
      sets[ch][0].insert(static_cast<uint8_t>(d));
      if (sixteenBit) sets[ch][1].insert(static_cast<uint8_t>(d >> 8));
    }
  // Each channel gets one tree for delta low bytes, plus one for high bytes when 16-bit; with
  // fewer than two frames the sets are empty and each tree holds only 0.
  std::vector<ByteTreeWriter> trees[2];
  for (int ch = 0; ch < channels; ++ch)
    for (int part = 0; part < (sixteenBit ? 2 : 1); ++part)
      trees[ch].emplace_back(std::vector<uint8_t>(sets[ch][part].begin(), sets[ch][part].end()));
  BitWriter w;
  // The header is a 1 bit, then the stereo and 16-bit flags; each tree is preceded by a 0 bit.
  w.Put(1, 1);
  w.Put(stereo ? 1 : 0, 1);
  w.Put(sixteenBit ? 1 : 0, 1);
  for (int ch = 0; ch < channels; ++ch)
    for (const ByteTreeWriter& t : trees[ch]) {
      w.Put(0, 1);
      t.Write(w);
    }
  if (frames > 0) {
    // The first frame is written raw, last channel first and high byte before low, unlike the
    // little-endian input.
    for (int ch = channels - 1; ch >= 0; --ch) {
      const uint32_t s = sample(0, ch);
      if (sixteenBit) {
        w.Put(s >> 8, 8);
        w.Put(s & 0xFF, 8);
      } else {
        w.Put(s, 8);
      }
    }
  }
  for (size_t f = 1; f < frames; ++f)
    for (int ch = 0; ch < channels; ++ch) {
      const uint32_t d = (sample(f, ch) - sample(f - 1, ch)) & mask;
      Code c = trees[ch][0].CodeOf(static_cast<uint8_t>(d));
      w.PutCode(c.bits, c.length);
      if (sixteenBit) {
        c = trees[ch][1].CodeOf(static_cast<uint8_t>(d >> 8));
        w.PutCode(c.bits, c.length);
      }
    }
  std::vector<uint8_t> body(4);
  // The leading word is the PCM byte count of whole frames, in host byte order.
  const uint32_t length = static_cast<uint32_t>(frames * channels * sampleBytes);
  std::memcpy(body.data(), &length, 4);
  const std::vector<uint8_t> payload = w.bytes();
  body.insert(body.end(), payload.begin(), payload.end());
  return body;
}

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WriteFile(const FileSpec& spec) {
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> types;
  for (const FrameSpec& f : spec.frames) {
    std::vector<uint8_t> r;
    uint8_t type = 0;
    if (f.palette) {
      // Type bit 0 marks a palette chunk; bits 1 to 7 mark tracks 0 to 6, each written as a 32-bit
      // length that counts its own 4 bytes, followed by the body.
      type |= 1;
      r.insert(r.end(), f.palette->begin(), f.palette->end());
    }
    for (int i = 0; i < 7; ++i) {
      if (!f.sound[i]) continue;
      type |= static_cast<uint8_t>(2u << i);
      PutU32(r, static_cast<uint32_t>(f.sound[i]->size() + 4));
      r.insert(r.end(), f.sound[i]->begin(), f.sound[i]->end());
    }
    r.insert(r.end(), f.video.begin(), f.video.end());
    while (r.size() % 4) r.push_back(0);
    records.push_back(std::move(r));
    types.push_back(type);
  }
  std::vector<uint8_t> out(spec.signature.begin(), spec.signature.end());
  // The signature is cut or zero-padded to exactly 4 bytes.
  out.resize(4);
  const uint32_t n = static_cast<uint32_t>(spec.frames.size());
  PutU32(out, spec.width);
  PutU32(out, spec.height);
  // The count excludes the ring frame, though its size and type entries are still written.
  PutU32(out, spec.ringFrame ? n - 1 : n);
  PutU32(out, static_cast<uint32_t>(spec.frameRate));
  // Bit 0 of the flags always comes from ringFrame, whatever headerFlags holds there.
  PutU32(out, (spec.headerFlags & ~1u) | (spec.ringFrame ? 1 : 0));
  for (int i = 0; i < 7; ++i) PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(spec.treeBlock.size()));
  for (uint32_t s : spec.treeSizes) PutU32(out, s);
  for (uint32_t t : spec.trackFormat) PutU32(out, t);
  PutU32(out, 0);
  // Record sizes are multiples of 4, so the low two bits are free to carry sizeFlagBits.
  for (uint32_t i = 0; i < n; ++i) PutU32(out, static_cast<uint32_t>(records[i].size()) | (spec.frames[i].sizeFlagBits & 3));
  out.insert(out.end(), types.begin(), types.end());
  out.insert(out.end(), spec.treeBlock.begin(), spec.treeBlock.end());
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

namespace {

// Lengths 1 to 58 give index length-1, and 59 to 127 give 58, a run of 59. From 128, index 59
// rises once per doubling up to 63: 300 gives 60, a run of 256, because 512 > 300.
uint32_t RunIndexFor(uint32_t remaining) {
  if (remaining >= 128) {
    uint32_t index = 59;
    while (index < 63 && (128u << (index - 58)) <= remaining) ++index;
    return index;
  }
  return (remaining > 59 ? 59 : remaining) - 1;
}

}  // namespace

VideoStream EncodeImage(const uint8_t* image, const uint8_t* previous, uint32_t width, uint32_t height, bool zth4) {
  // Pixels beyond a multiple of 4 in width or height are not coded.
  const uint32_t bx = width / 4, by = height / 4, total = bx * by;
  struct Block {
    uint32_t kind;  // 0 two-colour, 1 full, 2 skip, 3 solid
    uint8_t px[16];
    uint8_t low, high;
    uint16_t pattern;
  };
  std::vector<Block> blocks(total);
  for (uint32_t b = 0; b < total; ++b) {
    Block& k = blocks[b];
    const uint32_t x0 = (b % bx) * 4, y0 = (b / bx) * 4;
    // Without a previous image no block can be a skip.
    bool same = previous != nullptr;
    for (int i = 0; i < 16; ++i) {
      const size_t at = size_t{y0 + i / 4} * width + x0 + i % 4;
      k.px[i] = image[at];
      if (previous && previous[at] != image[at]) same = false;
    }
    // Kinds are tried in order: unchanged means skip, one colour means solid, and two colours
    // means a pattern whose bit i is set where pixel i holds the higher index. Anything else is
    // full.
    std::set<uint8_t> colours(k.px, k.px + 16);
    if (same) {
      k.kind = 2;
    } else if (colours.size() == 1) {
      k.kind = 3;
    } else if (colours.size() == 2) {
      k.kind = 0;
      k.low = *colours.begin();
      k.high = *colours.rbegin();
      k.pattern = 0;
      for (int i = 0; i < 16; ++i)
        if (k.px[i] == k.high) k.pattern |= static_cast<uint16_t>(1u << i);
    } else {
      k.kind = 1;
    }
  }
  VideoStream s;
  uint32_t b = 0;
  while (b < total) {
    const Block& first = blocks[b];
    uint32_t end = b + 1;
    // Solid runs also need the same colour, since that colour travels in the run symbol.
    while (end < total && blocks[end].kind == first.kind && (first.kind != 3 || blocks[end].px[0] == first.px[0]))
      ++end;
    uint32_t index = RunIndexFor(end - b);
    // The coded run may be shorter than the blocks found; the loop resumes at stop and codes the
    // rest as further runs.
    uint32_t run = index < 59 ? index + 1 : 128u << (index - 59);
    // A skip run may overrun the image's end; other runs code every block.
    if (first.kind == 2 && end == total && total - b > 59 && total - b <= 2048) {
      index = 63;
      run = total - b;
    }
    s.Run(first.kind, index, first.kind == 3 ? first.px[0] : 0);
    // ZTH4 full runs carry two zero bits after the run symbol.
    if (first.kind == 1 && zth4) {
      s.Raw(0, 1);
      s.Raw(0, 1);
    }
    const uint32_t stop = b + run < total ? b + run : total;
    for (uint32_t i = b; i < stop; ++i) {
      if (first.kind == 0) s.TwoColour(blocks[i].low, blocks[i].high, blocks[i].pattern);
      if (first.kind == 1) s.FullBlock(blocks[i].px);
    }
    b = stop;
  }
  return s;
}

std::vector<uint8_t> EncodeMovie(const Movie& m) {
  const size_t frames = m.images.size();
  std::vector<VideoStream> streams;
  // Frame 0 and restart frames are encoded without a previous image, so they contain no skip
  // blocks.
  auto restart = [&m](size_t i) { return i < m.restartPoints.size() && m.restartPoints[i]; };
  for (size_t i = 0; i < frames; ++i)
    streams.push_back(EncodeImage(m.images[i].data(), i && !restart(i) ? m.images[i - 1].data() : nullptr, m.width,
                                  m.height, m.zth4));
  const std::vector<uint8_t>& ringImage = m.ringImage.empty() ? m.images[0] : m.ringImage;
  // The ring frame's stream is coded against the last image and appended at index frames.
  if (m.ringFrame) streams.push_back(EncodeImage(ringImage.data(), m.images[frames - 1].data(), m.width, m.height, m.zth4));
  // Trees are built only once every stream exists, the ring frame's included.
  const VideoTrees trees = VideoTrees::For(streams);
  FileSpec spec;
  spec.signature = m.zth4 ? "ZTH4" : "ZTH2";
  spec.width = m.width;
  spec.height = m.height;
  spec.frameRate = m.frameRate;
  spec.trackFormat = m.trackFormat;
  spec.treeBlock = trees.Block();
  spec.treeSizes = trees.SizeFields();
  spec.ringFrame = m.ringFrame;
  // The palette starts all black; firstPalette keeps frame 0's result so the ring frame can return
  // to it.
  std::vector<std::array<uint8_t, 3>> current(256, {0, 0, 0});
  std::vector<std::array<uint8_t, 3>> firstPalette = current;
  for (size_t i = 0; i < streams.size(); ++i) {
    FrameSpec f;
    const bool ring = i == frames;
    const std::vector<std::array<uint8_t, 3>>* wanted = nullptr;
    if (ring) wanted = &firstPalette;
    else if (i < m.palettes.size() && !m.palettes[i].empty()) wanted = &m.palettes[i];
    // Restart frames write all 256 colours and set size bit 0, whatever the previous palette was.
    if (!ring && restart(i)) {
      if (wanted) current = *wanted;
      PaletteWriter all;
      for (const auto& c : current) all.Colour(c[0], c[1], c[2]);
      f.palette = all.Chunk();
      f.sizeFlagBits = 1;
    } else if (wanted && (*wanted != current || i == 0)) {
      f.palette = PaletteWriter::Between(current, *wanted).Chunk();
      current = *wanted;
    }
    if (i == 0) firstPalette = current;
    // A sound entry at index frames belongs to the ring frame.
    if (i < m.sound.size()) f.sound = m.sound[i];
    f.video = trees.Encode(streams[i]);
    spec.frames.push_back(std::move(f));
  }
  return WriteFile(spec);
}

}  // namespace zthtest
