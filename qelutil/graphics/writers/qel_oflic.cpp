/*
 * Writes an FLC animation through an OutputFile. Create reserves a 128-byte header. Each PutNext
 * turns the frame into chunks (the palette entries that changed, plus a byte-run picture for the
 * first frame or a word delta against the previous one) and appends them. Close appends a frame
 * that turns the last picture back into the first, writes the real header at offset 0 and commits.
 * Every path that ends without Close removes the temporary file along with the handle.
 */
#include "qelutil/graphics/writers/qel_oflic.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "qelutil/byte_writer.h"
#include "qelutil/graphics/writers/output_file.h"

namespace qel::graphics {

// `first` and its palette are kept for the closing frame. `previous` and its palette are the base
// for each delta.
struct QelOFlic {
  OutputFile file;
  int width = 0, height = 0;
  uint32_t speed = 0;
  uint32_t frames = 0;
  uint32_t secondFrameOffset = 0;
  std::vector<uint8_t> first, previous;
  uint8_t firstPalette[768] = {}, previousPalette[768] = {};
};

namespace {

using qel::Put16;
using qel::Put32;
using qel::Set32;


// Starts a sub-chunk; returns where its size goes.
size_t BeginChunk(std::vector<uint8_t>& v, uint16_t type) {
  // The chunk header is a 4-byte size (filled in by EndChunk) followed by a 2-byte type.
  size_t at = v.size();
  Put32(v, 0);
  Put16(v, type);
  return at;
}
void EndChunk(std::vector<uint8_t>& v, size_t at) {
  // The chunk is padded to an even length, and the size written covers the header and that pad.
  if ((v.size() - at) & 1) v.push_back(0);
  Set32(v, at, static_cast<uint32_t>(v.size() - at));
}

// Palette entries that differ from `before` (all of them when `before` is null).
bool ColourChunk(std::vector<uint8_t>& v, const uint8_t* palette, const uint8_t* before) {
  // Each run groups consecutive palette entries that changed. If only entries 5 and 6 differ, this
  // gives one run (5, 2). With no earlier palette it gives one run (0, 256).
  std::vector<std::pair<int, int>> runs;  // first, count
  for (int i = 0; i < 256;) {
    if (before && std::memcmp(palette + i * 3, before + i * 3, 3) == 0) { ++i; continue; }
    int j = i;
    while (j < 256 && !(before && std::memcmp(palette + j * 3, before + j * 3, 3) == 0)) ++j;
    runs.emplace_back(i, j - i);
    i = j;
  }
  if (runs.empty()) return false;
  size_t at = BeginChunk(v, 4);
  Put16(v, static_cast<uint32_t>(runs.size()));
  int index = 0;
  for (auto [first, count] : runs) {
    // Each packet's skip counts from the end of the previous run. The count 256 is written as 0
    // because it does not fit in a byte.
    v.push_back(static_cast<uint8_t>(first - index));
    v.push_back(static_cast<uint8_t>(count == 256 ? 0 : count));
    v.insert(v.end(), palette + first * 3, palette + (first + count) * 3);
    index = first + count;
  }
  EndChunk(v, at);
  return true;
}

void ByteRunChunk(std::vector<uint8_t>& v, const std::vector<uint8_t>& picture, int w, int h) {
  size_t at = BeginChunk(v, 15);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &picture[static_cast<size_t>(y) * w];
    // Each row starts with a zero byte before its packets.
    v.push_back(0);
    int x = 0;
    while (x < w) {
      int run = 1;
      while (x + run < w && run < 127 && row[x + run] == row[x]) ++run;
      // A positive count repeats one byte, and a negative count copies that many bytes. The row
      // 7,7,7,7,1,2 becomes 4,7 then 0xFE,1,2. Repeats need at least 3 equal bytes, and every
      // packet is capped at 127.
      if (run >= 3) {
        v.push_back(static_cast<uint8_t>(run));
        v.push_back(row[x]);
        x += run;
        continue;
      }
      int literal = 0;
      while (x + literal < w && literal < 127) {
        int r = 1;
        while (x + literal + r < w && r < 3 && row[x + literal + r] == row[x + literal]) ++r;
        if (r >= 3) break;
        ++literal;
      }
      v.push_back(static_cast<uint8_t>(-literal));
      v.insert(v.end(), row + x, row + x + literal);
      x += literal;
    }
  }
  EndChunk(v, at);
}

// Word deltas: unchanged lines are skipped, changed words go out as literal packets.
bool WordDeltaChunk(std::vector<uint8_t>& v, const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int w,
                    int h) {
  std::vector<uint8_t> body;
  int lines = 0, skipped = 0;
  const int words = w / 2;
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = &before[static_cast<size_t>(y) * w];
    const uint8_t* b = &now[static_cast<size_t>(y) * w];
    // Unchanged lines are only counted. They go out as skip words before the next changed line,
    // and trailing unchanged lines emit nothing.
    if (std::memcmp(a, b, w) == 0) { ++skipped; continue; }
    while (skipped > 0) {
      int s = std::min(skipped, 16383);
      // A skip of s lines is written as 0x10000 − s, so 3 gives 0xFFFD. Each word carries at most
      // 16383 lines.
      Put16(body, static_cast<uint32_t>(0x10000 - s) & 0xFFFF);
      skipped -= s;
    }
    // With an odd width, the last byte of the line travels in its own 0x8000-tagged word, because
    // packets cover only whole pixel pairs.
    if (w & 1) Put16(body, 0x8000 | b[w - 1]);
    std::vector<uint8_t> packets;
    int count = 0, x = 0, position = 0;
    while (x < words) {
      if (a[x * 2] == b[x * 2] && a[x * 2 + 1] == b[x * 2 + 1]) { ++x; continue; }
      int start = x;
      while (x < words && x - start < 127 && (a[x * 2] != b[x * 2] || a[x * 2 + 1] != b[x * 2 + 1])) ++x;
      // The skip is in bytes, counted from where the previous packet ended.
      int skip = start * 2 - position;
      while (skip > 255) {
        // A long skip becomes a zero-length literal packet.
        packets.push_back(255);
        packets.push_back(0);
        skip -= 255;
        ++count;
      }
      packets.push_back(static_cast<uint8_t>(skip));
      packets.push_back(static_cast<uint8_t>(x - start));
      packets.insert(packets.end(), b + start * 2, b + x * 2);
      position = x * 2;
      ++count;
    }
    Put16(body, static_cast<uint32_t>(count));
    body.insert(body.end(), packets.begin(), packets.end());
    ++lines;
  }
  // When no line changed, no delta chunk is written.
  if (lines == 0) return false;
  size_t at = BeginChunk(v, 7);
  Put16(v, static_cast<uint32_t>(lines));
  v.insert(v.end(), body.begin(), body.end());
  EndChunk(v, at);
  return true;
}

void WriteFrame(QelOFlic* f, const std::vector<uint8_t>& picture, const uint8_t* palette, bool key,
                const std::vector<uint8_t>* before, const uint8_t* beforePalette) {
  std::vector<uint8_t> v;
  // This is a 16-byte frame header: size at 0, type at 4, chunk count at 6.
  Put32(v, 0);
  Put16(v, 0xF1FA);
  Put16(v, 0);
  v.resize(16, 0);
  int chunks = 0;
  if (ColourChunk(v, palette, key ? nullptr : beforePalette)) ++chunks;
  if (key) {
    ByteRunChunk(v, picture, f->width, f->height);
    ++chunks;
  } else if (WordDeltaChunk(v, *before, picture, f->width, f->height)) {
    ++chunks;
  }
  Set32(v, 0, static_cast<uint32_t>(v.size()));
  v[6] = static_cast<uint8_t>(chunks);
  v[7] = 0;
  // A frame count of 1 means the frame being written is the second one. Its offset is taken before
  // the write, for the header.
  if (f->frames == 1) f->secondFrameOffset = static_cast<uint32_t>(f->file.size());
  f->file.Write(v.data(), v.size());
}

}  // namespace

QelOFlic* QelOFlicCreate(const char* name, int32_t width, int32_t height, uint32_t msPerFrame) {
  // Each side is limited to 16 bits, and the area to 256 << 20 = 268435456 pixels.
  if (!name || width < 1 || height < 1 || width > 65535 || height > 65535 ||
      static_cast<uint64_t>(width) * height > (256u << 20))
    return nullptr;
  auto f = std::make_unique<QelOFlic>();
  if (!f->file.Create(platform::MapPath(name))) return nullptr;
  f->width = width;
  f->height = height;
  f->speed = msPerFrame;
  // This placeholder is overwritten by QelOFlicClose once the sizes are known.
  std::vector<uint8_t> header(128, 0);
  f->file.Write(header.data(), header.size());
  return f.release();
}

bool QelOFlicPutNext(QelOFlic* f, const uint8_t* pixels, const uint8_t* palette, int32_t pitch) {
  if (!f || f->file.failed()) return false;
  // A non-positive pitch means rows are packed at the frame width.
  if (pitch <= 0) pitch = f->width;
  std::vector<uint8_t> picture(static_cast<size_t>(f->width) * f->height);
  for (int y = 0; y < f->height; ++y)
    std::memcpy(&picture[static_cast<size_t>(y) * f->width], pixels + static_cast<size_t>(y) * pitch, f->width);
  // Only the first frame is a full byte-run picture; every later frame is a delta against the one
  // before.
  const bool key = f->frames == 0;
  WriteFrame(f, picture, palette, key, &f->previous, f->previousPalette);
  if (key) {
    f->first = picture;
    std::memcpy(f->firstPalette, palette, 768);
  }
  f->previous = std::move(picture);
  std::memcpy(f->previousPalette, palette, 768);
  ++f->frames;
  return !f->file.failed();
}

bool QelOFlicWriteError(const QelOFlic* f) { return !f || f->file.failed(); }

bool QelOFlicClose(QelOFlic* f) {
  std::unique_ptr<QelOFlic> owned(f);
  if (!f) return false;
  // Returning here destroys the handle, and the temporary file goes with it.
  if (f->frames == 0 || f->frames > 65535) return false;  // the temporary file goes with the handle
  uint32_t ringAt = static_cast<uint32_t>(f->file.size());
  // This closing frame is a delta from the last picture back to the first. It is not counted in
  // `frames`.
  WriteFrame(f, f->first, f->firstPalette, false, &f->previous, f->previousPalette);
  (void)ringAt;
  std::vector<uint8_t> h;
  Put32(h, static_cast<uint32_t>(f->file.size()));
  Put16(h, 0xAF12);
  Put16(h, f->frames);
  Put16(h, static_cast<uint32_t>(f->width));
  Put16(h, static_cast<uint32_t>(f->height));
  Put16(h, 8);
  Put16(h, 3);  // written properly and closed
  Put32(h, f->speed);
  h.resize(80, 0);
  Put32(h, 128);
  // With a single frame, both frame offsets point at 128.
  Put32(h, f->frames > 1 ? f->secondFrameOffset : 128);
  h.resize(128, 0);
  f->file.WriteAt(0, h.data(), h.size());
  return f->file.Commit();
}

// Deleting the handle removes its temporary file, so nothing is left under the final name.
void QelOFlicAbort(QelOFlic* f) { delete f; }

}  // namespace qel::graphics
