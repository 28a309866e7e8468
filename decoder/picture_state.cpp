/*
 * Decodes one record onto a caller-held picture without moving the playback stream, and copies a
 * picture to the output. DecodeRecordOnto peeks the record, applies its palette chunk and runs the
 * chosen decoder with the picture's width as pitch. PresentPicture copies the visible area line by
 * line. For 2-byte outputs it converts through the output colour table.
 */
#include "decoder/picture_state.h"

#include <cstring>

#include "decoder/palette_chunk.h"
#include "decoder/zanth_internal.h"

namespace zanth {

bool PictureState::SameAs(const PictureState& other) const {
  return pixels == other.pixels && std::memcmp(palette, other.palette, sizeof palette) == 0;
}

StepResult DecodeRecordOnto(Zanth* z, uint32_t k, PictureState& state, StepScratch& scratch) {
  ZanthPrivate* p = z->internal;
  const uint32_t size = p->recordSizes[k] & ~3u;
  const uint8_t* record = p->frames.PeekRecord(p->recordOffsets[k], size, scratch.record);
  if (!record) return StepResult::kShortRead;
  FrameChunks chunks;
  if (!LocateChunks(record, size, p->recordTypes[k], &chunks)) return StepResult::kDamaged;
  // Record 0 starts from an all-zero palette, so a decode from the first frame does not inherit
  // colours from an earlier picture.
  if (k == 0) std::memset(state.palette, 0, sizeof state.palette);
  if (chunks.palette && ApplyPaletteChunk(chunks.palette, chunks.paletteSize, state.palette) != PaletteStatus::kOk)
    return StepResult::kDamaged;
  VideoTarget target;
  target.origin = state.pixels.data();
  target.pitch = static_cast<ptrdiff_t>(z->header.width);
  target.visibleBlocksX = p->format.blocksX;
  target.visibleBlocksY = p->format.blocksY;
  const size_t mapBytes = ChangedMapBytes(p->format);
  if (scratch.map.size() < mapBytes) scratch.map.resize(mapBytes);
  // The changed-block map is filled into scratch space only. A false result means the frame was
  // not decoded whole and is reported as damaged.
  const bool whole =
      ChosenDecoders().Get(target)(chunks.video, chunks.videoSize, p->trees, p->format, target, scratch.map.data());
  return whole ? StepResult::kOk : StepResult::kDamaged;
}

void PresentPicture(Zanth* z, const uint8_t* pixels) {
  ZanthPrivate* p = z->internal;
  const OutputState& out = p->output;
  if (!out.present) return;
  const VideoTarget& t = out.target;
  const uint32_t width = z->header.width;
  // Only visible blocks are copied, 4 pixels each way, while source lines step by the header
  // width.
  const size_t columns = size_t{t.visibleBlocksX} * 4;
  const uint32_t rows = t.visibleBlocksY * 4;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* source = pixels + size_t{y} * width;
    // Y modes put stored line y on display line 2y (and 2y + 1 when doubled);
    // interlacing leaves the lines between as they are.
    const ptrdiff_t line = t.yMode == YMode::kNone ? y : ptrdiff_t{2} * y;
    const int copies = t.yMode == YMode::kDouble ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      uint8_t* dst = t.origin + (line + c) * t.pitch;
      // One byte per pixel copies the line as is; otherwise each index is looked up in out.colours
      // and stored as 16 bits.
      if (t.bytesPerPixel == 1) {
        std::memcpy(dst, source, columns);
        continue;
      }
      for (size_t x = 0; x < columns; ++x) {
        const uint16_t v = out.colours[source[x]];
        std::memcpy(dst + 2 * x, &v, 2);
      }
    }
  }
}

}  // namespace zanth
