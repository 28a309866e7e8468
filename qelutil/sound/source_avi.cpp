#include <cstring>

#include "qelutil/sound/pcm_source.h"

namespace zanth {
namespace {

constexpr int kMaxDepth = 8;              // nesting of lists
constexpr size_t kMaxChunks = 1u << 24;   // audio chunks indexed
constexpr uint32_t kMaxChunkBytes = 64u << 20;

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Stream {
  bool audio = false;
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
};

struct Piece {
  uint64_t offset;
  uint32_t size;
};

// Walks the RIFF structure of an AVI file (and the AVIX parts of large ones)
// and notes the stream headers and where each chunk of the chosen audio
// stream lies. Nothing is trusted: every size is checked against its parent.
class AviWalk {
 public:
  explicit AviWalk(ByteSource& bytes) : bytes_(bytes) {}

  bool Walk(std::string* error) {
    uint64_t at = 0;
    const uint64_t end = bytes_.size();
    bool first = true;
    while (at + 12 <= end) {
      uint8_t head[12];
      if (!bytes_.ReadAt(at, head, 12)) break;
      const uint32_t size = Le32(head + 4);
      if (std::memcmp(head, "RIFF", 4) != 0 || (first && std::memcmp(head + 8, "AVI ", 4) != 0)) {
        if (first) {
          *error = "This is not an AVI file.";
          return false;
        }
        break;  // trailing bytes after the last part
      }
      const uint64_t partEnd = std::min<uint64_t>(end, at + 8 + uint64_t{size});
      if (!WalkList(at + 12, partEnd, 1)) break;
      at = partEnd + (size & 1);
      first = false;
    }
    return true;
  }

  std::vector<Stream> streams;
  std::vector<std::vector<Piece>> pieces;  // per stream number

 private:
  bool WalkList(uint64_t at, uint64_t end, int depth) {
    if (depth > kMaxDepth) return false;
    while (at + 8 <= end) {
      uint8_t head[12];
      if (!bytes_.ReadAt(at, head, 8)) return false;
      const uint32_t size = Le32(head + 4);
      const uint64_t body = at + 8;
      const uint64_t bodyEnd = std::min<uint64_t>(end, body + uint64_t{size});
      if (std::memcmp(head, "LIST", 4) == 0) {
        if (bodyEnd >= body + 4 && bytes_.ReadAt(body, head + 8, 4)) {
          if (std::memcmp(head + 8, "strl", 4) == 0) streams.emplace_back();
          if (!WalkList(body + 4, bodyEnd, depth + 1)) return false;
        }
      } else if (std::memcmp(head, "strh", 4) == 0 && !streams.empty() && size >= 4) {
        uint8_t type[4];
        if (bytes_.ReadAt(body, type, 4)) streams.back().audio = std::memcmp(type, "auds", 4) == 0;
      } else if (std::memcmp(head, "strf", 4) == 0 && !streams.empty() && streams.back().audio && size >= 16) {
        uint8_t f[16];
        if (bytes_.ReadAt(body, f, 16)) {
          Stream& s = streams.back();
          s.formatTag = Le16(f);
          s.channels = Le16(f + 2);
          s.rate = Le32(f + 4);
          s.bits = Le16(f + 14);
        }
      } else if (head[0] >= '0' && head[0] <= '9' && head[1] >= '0' && head[1] <= '9' && head[2] == 'w' &&
                 head[3] == 'b') {
        const size_t stream = static_cast<size_t>((head[0] - '0') * 10 + (head[1] - '0'));
        if (pieces.size() <= stream) pieces.resize(stream + 1);
        if (chunkCount_ >= kMaxChunks) return false;
        ++chunkCount_;
        pieces[stream].push_back({body, static_cast<uint32_t>(bodyEnd - body)});
      }
      at = body + uint64_t{size} + (size & 1);
    }
    return true;
  }

  ByteSource& bytes_;
  size_t chunkCount_ = 0;
};

class AviSource final : public PcmSource {
 public:
  AviSource(std::unique_ptr<ByteSource> bytes, std::vector<Piece> pieces, const SoundFormat& format)
      : bytes_(std::move(bytes)), pieces_(std::move(pieces)) {
    format_ = format;
    kindName_ = "AVI";
  }

 protected:
  bool NextPiece(std::vector<uint8_t>& pcm) override {
    while (next_ < pieces_.size()) {
      const Piece p = pieces_[next_++];
      if (p.size == 0) continue;
      if (p.size > kMaxChunkBytes) {
        error_ = "An audio chunk of the AVI file is impossibly large.";
        return false;
      }
      const size_t base = pcm.size();
      pcm.resize(base + p.size);
      if (!bytes_->ReadAt(p.offset, pcm.data() + base, p.size)) {
        error_ = "The AVI file ends inside an audio chunk.";
        return false;
      }
      return true;
    }
    return false;
  }

 private:
  std::unique_ptr<ByteSource> bytes_;
  std::vector<Piece> pieces_;
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<SoundSource> OpenAviSource(std::unique_ptr<ByteSource> bytes, uint32_t track, std::string* error) {
  AviWalk walk(*bytes);
  if (!walk.Walk(error)) return nullptr;
  int chosen = -1;
  uint32_t audioSeen = 0;
  for (size_t i = 0; i < walk.streams.size() && chosen < 0; ++i) {
    if (!walk.streams[i].audio) continue;
    ++audioSeen;
    if (track == 0 || track == audioSeen) chosen = static_cast<int>(i);
  }
  if (chosen < 0) {
    *error = track == 0 ? "The AVI file has no sound." : "The AVI file has no sound track " + std::to_string(track) + ".";
    return nullptr;
  }
  const Stream& s = walk.streams[static_cast<size_t>(chosen)];
  // Plain PCM only (format 1, or the extensible format 0xFFFE that carries
  // PCM in the same layout).
  if ((s.formatTag != 1 && s.formatTag != 0xFFFE) || (s.bits != 8 && s.bits != 16) || s.channels < 1 ||
      s.channels > 2 || s.rate == 0 || s.rate > 0xFFFFFF) {
    *error = "The AVI file's sound is not 8- or 16-bit PCM in one or two channels.";
    return nullptr;
  }
  SoundFormat f;
  f.rate = s.rate;
  f.bits = s.bits;
  f.channels = s.channels;
  std::vector<Piece> pieces;
  if (static_cast<size_t>(chosen) < walk.pieces.size()) pieces = std::move(walk.pieces[static_cast<size_t>(chosen)]);
  return std::make_unique<AviSource>(std::move(bytes), std::move(pieces), f);
}

}  // namespace zanth
