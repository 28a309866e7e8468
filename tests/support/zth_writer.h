#pragma once
// A writer of Zanther files for tests, fuzz seeds and benchmarks: bit
// streams, byte trees and big trees with their codes, video runs, palette
// chunks, Huffman-DPCM sound payloads and whole files; plus a simple encoder
// from 8-bit images.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bit_writer.h"

namespace zthtest {

struct Code {
  uint32_t bits = 0;  // first bit lowest
  int length = 0;
};

enum class Shape { kBalanced, kChain };

// A byte tree over the given leaf values (in leaf order, left to right).
class ByteTreeWriter {
 public:
  explicit ByteTreeWriter(std::vector<uint8_t> leaves, Shape shape = Shape::kBalanced);
  void Write(BitWriter& w) const;  // preorder plus end bit
  Code CodeOf(uint8_t v) const { return codes_.at(v); }

 private:
  std::vector<uint8_t> leaves_;
  Shape shape_;
  std::map<uint8_t, Code> codes_;
};

// A big tree over 16-bit leaf values (duplicates allowed: CodeOfLeaf picks one).
class BigTreeWriter {
 public:
  BigTreeWriter() = default;  // absent tree
  BigTreeWriter(std::vector<uint16_t> leaves, std::array<uint16_t, 3> escapes, Shape shape = Shape::kBalanced);
  void Write(BitWriter& w) const;
  // Code of the first leaf holding v.
  Code CodeOf(uint16_t v) const;
  Code CodeOfLeaf(size_t leafIndex) const { return leafCodes_.at(leafIndex); }
  bool present() const { return present_; }
  // The size field a writer puts in the header: 4 bytes per node plus 12.
  uint32_t SizeField() const { return present_ ? static_cast<uint32_t>(4 * (2 * leaves_.size() - 1) + 12) : 16; }

 private:
  bool present_ = false;
  std::vector<uint16_t> leaves_;
  std::array<uint16_t, 3> escapes_{};
  Shape shape_ = Shape::kBalanced;
  std::vector<Code> leafCodes_;
};

// Symbols of one frame's video, coded once the trees are known.
struct VideoSymbol {
  enum Kind { kType, kPair, kPattern, kFull, kRaw } kind;
  uint32_t value;
  int rawBits = 0;
};

class VideoStream {
 public:
  void Run(uint32_t type, uint32_t runIndex, uint32_t colour = 0) {
    symbols.push_back({VideoSymbol::kType, type | (runIndex << 2) | (colour << 8)});
  }
  void TwoColour(uint8_t low, uint8_t high, uint16_t pattern) {
    symbols.push_back({VideoSymbol::kPair, uint32_t{low} | uint32_t{high} << 8});
    symbols.push_back({VideoSymbol::kPattern, pattern});
  }
  void Full(uint16_t v) { symbols.push_back({VideoSymbol::kFull, v}); }
  // A block of 16 pixels in the plain full-block layout (4 rows, a then b each).
  void FullBlock(const uint8_t px[16]);
  void Raw(uint32_t v, int n) { symbols.push_back({VideoSymbol::kRaw, v, n}); }
  std::vector<VideoSymbol> symbols;
};

// The four video trees built over the values a set of streams uses.
struct VideoTrees {
  BigTreeWriter pattern, pair, full, type;
  static VideoTrees For(const std::vector<VideoStream>& streams, Shape shape = Shape::kBalanced);
  std::vector<uint8_t> Block() const;  // the tree block
  std::array<uint32_t, 4> SizeFields() const {
    return {pattern.SizeField(), pair.SizeField(), full.SizeField(), type.SizeField()};
  }
  std::vector<uint8_t> Encode(const VideoStream& s) const;
};

// Palette chunk opcodes; Chunk() adds the length byte and padding.
class PaletteWriter {
 public:
  void Keep(uint32_t n) { ops_.push_back(static_cast<uint8_t>(0x80 | (n - 1))); }
  void Copy(uint32_t n, uint8_t source) {
    ops_.push_back(static_cast<uint8_t>(0x40 | (n - 1)));
    ops_.push_back(source);
  }
  void Colour(uint8_t r6, uint8_t g6, uint8_t b6) {
    ops_.push_back(r6);
    ops_.push_back(g6);
    ops_.push_back(b6);
  }
  void RawByte(uint8_t b) { ops_.push_back(b); }
  std::vector<uint8_t> Chunk() const;
  // Opcodes that turn `previous` into `next` (6-bit components).
  static PaletteWriter Between(const std::vector<std::array<uint8_t, 3>>& previous,
                               const std::vector<std::array<uint8_t, 3>>& next);

 private:
  std::vector<uint8_t> ops_;
};

// A Huffman-DPCM chunk body (decoded length + payload) for interleaved PCM.
std::vector<uint8_t> DpcmChunkBody(const std::vector<uint8_t>& pcm, bool stereo, bool sixteenBit);

struct FrameSpec {
  std::optional<std::vector<uint8_t>> palette;  // a whole chunk (PaletteWriter::Chunk)
  std::array<std::optional<std::vector<uint8_t>>, 7> sound;  // chunk bodies after the length word
  std::vector<uint8_t> video;
  uint32_t sizeFlagBits = 0;  // low two bits put into the size table entry
};

struct FileSpec {
  std::string signature = "ZTH2";
  uint32_t width = 16, height = 16;
  int32_t frameRate = 100;
  uint32_t headerFlags = 0;  // bit 0 is set from ringFrame
  std::array<uint32_t, 7> trackFormat{};
  std::vector<uint8_t> treeBlock;
  std::array<uint32_t, 4> treeSizes{};
  std::vector<FrameSpec> frames;  // frameCount records, then the ring frame when ringFrame
  bool ringFrame = false;
};

std::vector<uint8_t> WriteFile(const FileSpec& spec);

// Simple encoder: images of 8-bit indices, each frame against the previous.
struct Movie {
  uint32_t width = 0, height = 0;
  int32_t frameRate = 100;
  bool zth4 = false;
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::vector<std::array<uint8_t, 3>>> palettes;  // 6-bit; empty = unchanged
  bool ringFrame = false;  // adds a record turning the last image into the first
  std::array<uint32_t, 7> trackFormat{};
  // Per frame, optional; one entry more than `images` is the ring frame's.
  std::vector<std::array<std::optional<std::vector<uint8_t>>, 7>> sound;
  // Frames coded as restart points: every block, all 256 colours, marked in
  // the size table.
  std::vector<bool> restartPoints;
  // What the ring frame turns the last image into (empty: the first image).
  std::vector<uint8_t> ringImage;
};

VideoStream EncodeImage(const uint8_t* image, const uint8_t* previous, uint32_t width, uint32_t height, bool zth4);
std::vector<uint8_t> EncodeMovie(const Movie& movie);

}  // namespace zthtest
