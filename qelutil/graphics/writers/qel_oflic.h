#pragma once
// The flic writer: FLC files of 8-bit frames with 256-colour palettes. The
// first frame is coded as byte runs, later frames as word deltas against the
// previous one, and each frame carries the palette entries that changed. On
// close a ring frame that turns the last picture back into the first is
// appended, as players of looping flics expect.
//
//   QelOFlic* f = QelOFlicCreate("out.flc", 320, 200, 66);   // 66 ms per frame
//   QelOFlicPutNext(f, pixels, palette);                      // width bytes per row
//   QelOFlicClose(f);                                         // false: nothing was written
//
// The file is written under a temporary name and appears under its own name
// only when QelOFlicClose succeeds; QelOFlicAbort (or a write error) leaves
// nothing behind.

#include <cstdint>

namespace qel::graphics {

struct QelOFlic;

// Null when the size is not usable (1 to 65535 each way) or the file cannot be created.
QelOFlic* QelOFlicCreate(const char* name, int32_t width, int32_t height, uint32_t msPerFrame);
// Appends a frame: `pixels` holds height rows of `pitch` bytes (0: width), `palette` 768 bytes.
// False once a write has failed.
bool QelOFlicPutNext(QelOFlic* f, const uint8_t* pixels, const uint8_t* palette, int32_t pitch = 0);
// Finishes the file (ring frame, header) and gives it its name. False when
// any write failed (the file is then removed). Frees the handle.
bool QelOFlicClose(QelOFlic* f);
// Removes the file being written and frees the handle.
void QelOFlicAbort(QelOFlic* f);
// True after a failed write.
bool QelOFlicWriteError(const QelOFlic* f);

}  // namespace qel::graphics
