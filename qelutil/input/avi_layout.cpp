/*
 * Finds the streams and chunks of an AVI file without reading its media data. ParseAvi checks the
 * first RIFF header, then hands each RIFF chunk in turn to one Walker. The Walker descends into
 * lists, counts stream lists to number the streams, and records the first video and first sound
 * stream from their headers and formats. It sorts movie chunks into frames, palette changes and
 * sound chunks by their two-digit stream number and two-letter kind. Its fields persist across
 * RIFF chunks, so extension RIFFs add to the same lists.
 */
#include "qelutil/input/avi_layout.h"

#include <cstring>

namespace qel::input {
namespace {

using platform::ReadStatus;

bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }
bool IsPair(const uint8_t* p, const char* two) { return p[0] == two[0] && p[1] == two[1]; }

struct Walker {
  Walker(ByteSource& s, AviLayout& l) : source(s), layout(l) {}
  ByteSource& source;
  AviLayout& layout;
  // streamIndex counts stream lists from -1, so the first strl is stream 0, matching the 00 of its
  // movie chunk ids.
  int videoStream = -1, audioStream = -1, streamIndex = -1;
  std::string currentType;
  std::vector<AviChunk> pendingPalette;

  ReadStatus StreamHeader(uint64_t at, uint32_t size) {
    uint8_t h[36] = {};
    // A header shorter than 28 bytes (too short for the scale and rate at 20 and 24), or an
    // unreadable one, is skipped without error; currentType then stays empty, so that stream's
    // format is skipped too.
    if (size < 28 || !source.ReadAt(at, h, std::min<uint32_t>(size, 36))) return ReadStatus::Ok();
    currentType.assign(reinterpret_cast<char*>(h), 4);
    if (currentType == "vids" && videoStream < 0) {
      videoStream = streamIndex;
      layout.scale = Le32(h + 20);
      layout.rate = Le32(h + 24);
    }
    if (currentType == "auds" && audioStream < 0) audioStream = streamIndex;
    return ReadStatus::Ok();
  }

  ReadStatus StreamFormat(uint64_t at, uint32_t size) {
    if (streamIndex == videoStream && currentType == "vids" && layout.bits == 0) {
      if (size < 40 || size > (1u << 20)) return ReadStatus::Corrupt("the video format is broken");
      std::vector<uint8_t> f(size);
      if (!source.ReadAt(at, f.data(), size)) return ReadStatus::Truncated("the video format is cut short");
      layout.width = static_cast<int32_t>(Le32(&f[4]));
      layout.height = static_cast<int32_t>(Le32(&f[8]));
      layout.bits = Le16(&f[14]);
      layout.compression = Le32(&f[16]);
      // Offsets follow the bitmap info header: header size at 0, width 4, height 8, bit count 14,
      // compression 16, colours used 32.
      uint32_t used = Le32(&f[32]);
      uint32_t header = Le32(&f[0]);
      if (layout.bits <= 8) {
        uint32_t entries = used ? std::min<uint32_t>(used, 256) : 256;
        if (header < 40 || header > size) header = 40;
        // The palette follows the header as four-byte blue, green, red, spare entries. For
        // example, size 1064 with header 40 gives (1064 - 40) / 4 = 256 entries, and size 40 gives
        // none.
        entries = std::min<uint32_t>(entries, (size - header) / 4);
        layout.paletteCount = static_cast<int>(entries);
        for (uint32_t i = 0; i < entries; ++i) {
          layout.palette[i * 3] = f[header + i * 4 + 2];
          layout.palette[i * 3 + 1] = f[header + i * 4 + 1];
          layout.palette[i * 3 + 2] = f[header + i * 4];
        }
      }
    }
    if (streamIndex == audioStream && currentType == "auds" && !layout.hasAudio) {
      if (size < 16 || size > 4096) return ReadStatus::Corrupt("the sound format is broken");
      layout.audioFormat.resize(size);
      if (!source.ReadAt(at, layout.audioFormat.data(), size)) return ReadStatus::Truncated("the sound format is cut short");
      layout.hasAudio = true;
    }
    return ReadStatus::Ok();
  }

  static int StreamNumber(const uint8_t* id) {
    if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return -1;
    return (id[0] - '0') * 10 + (id[1] - '0');
  }

  ReadStatus MovieChunk(const uint8_t* id, uint64_t at, uint32_t size) {
    int stream = StreamNumber(id);
    if (stream < 0) return ReadStatus::Ok();
    if (stream == videoStream && (IsPair(id + 2, "db") || IsPair(id + 2, "dc"))) {
      if (layout.frames.size() >= kMaxFrames) return ReadStatus::OutOfMemory("too many frames");
      // Palette changes met since the last frame belong to this frame; clearing after the move
      // leaves the vector empty for the next one.
      layout.frames.push_back({{at, size}, std::move(pendingPalette)});
      pendingPalette.clear();
    } else if (stream == videoStream && IsPair(id + 2, "pc")) {
      if (pendingPalette.size() < 16) pendingPalette.push_back({at, size});
    } else if (stream == audioStream && IsPair(id + 2, "wb")) {
      if (layout.audioChunks.size() >= 8 * kMaxFrames) return ReadStatus::OutOfMemory("too many sound chunks");
      layout.audioChunks.push_back({at, size});
    }
    return ReadStatus::Ok();
  }

  // Walks the chunks in [begin, end). `list` names the enclosing list.
  ReadStatus Walk(uint64_t begin, uint64_t end, const std::string& list, int depth) {
    // Lists nested deeper than four are passed over without error.
    if (depth > 4) return ReadStatus::Ok();
    uint64_t p = begin;
    while (p + 8 <= end) {
      uint8_t head[12];
      if (!source.ReadAt(p, head, 8)) return ReadStatus::Truncated("a chunk header is cut short");
      uint32_t size = Le32(head + 4);
      uint64_t data = p + 8;
      // data is at most end here, since p + 8 <= end, so end - data cannot wrap.
      if (size > end - data) {
        if (list == "movi") break;  // a cut film keeps the frames it has
        return ReadStatus::Corrupt("a chunk runs past the end of the file");
      }
      if (Is(head, "LIST") || Is(head, "RIFF")) {
        if (size < 4 || !source.ReadAt(data, head + 8, 4)) return ReadStatus::Truncated("a list is cut short");
        std::string type(reinterpret_cast<char*>(head + 8), 4);
        if (type == "strl") { ++streamIndex; currentType.clear(); }
        if (type == "movi" && !layout.videoDataOffset) layout.videoDataOffset = data + 4;
        if (ReadStatus status = Walk(data + 4, data + size, type, depth + 1); !status) return status;
      } else if (Is(head, "avih") && size >= 4) {
        uint8_t v[4];
        if (source.ReadAt(data, v, 4)) layout.microsecondsPerFrame = Le32(v);
      } else if (Is(head, "strh")) {
        if (ReadStatus status = StreamHeader(data, size); !status) return status;
      } else if (Is(head, "strf")) {
        if (ReadStatus status = StreamFormat(data, size); !status) return status;
      } else if (list == "movi" || list == "rec ") {
        if (ReadStatus status = MovieChunk(head, data, size); !status) return status;
      }
      // Chunks are padded to even sizes: a 5-byte chunk at 100 has its data at 108 and the next
      // chunk at 114.
      p = data + size + (size & 1);
    }
    return ReadStatus::Ok();
  }
};

}  // namespace

ReadStatus ParseAvi(ByteSource& source, AviLayout& layout) {
  uint8_t head[12];
  if (!source.ReadAt(0, head, 12) || !Is(head, "RIFF") || !Is(head + 8, "AVI ")) {
    return ReadStatus::Unsupported("not an AVI file");
  }
  Walker walker(source, layout);
  // The first RIFF and any extension RIFFs of large films follow each other.
  uint64_t p = 0;
  while (p + 12 <= source.size()) {
    if (!source.ReadAt(p, head, 12) || !Is(head, "RIFF")) break;
    // The RIFF's end is clipped to the file size, so a short last RIFF is still walked up to the
    // file's end; only the first RIFF's type is checked.
    uint64_t end = std::min<uint64_t>(source.size(), p + 8 + Le32(head + 4));
    if (ReadStatus status = walker.Walk(p + 12, end, "RIFF", 0); !status) return status;
    p = end + (end & 1);
  }
  return ReadStatus::Ok();
}

}  // namespace qel::input
