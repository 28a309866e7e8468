#pragma once
// Exact seeking, restart points and damaged films.
//
// ZanthSeek prepares the target frame on top of whatever the output buffer
// holds, which is what scripts ask for; but an ordinary frame carries only
// the blocks that changed, and a palette chunk builds on the previous
// palette. ZanthSeekExact instead puts the handle where in-order decoding
// from frame 0 would have it: the picture before the target frame, the
// palette with the target frame's chunk applied, the sound positioned at the
// target frame.
//
// It restores the nearest checkpoint at or before the target (a copy of the
// decoded picture and palette kept by the handle) or starts at a restart
// point (a key frame that codes every block and all 256 colours, marked in
// the file by ZanthC --seekable), whichever is nearer, and decodes forward
// from there into a picture of the handle's own. Checkpoints are made by an
// index pass that the caller runs in its idle time (ZanthIndexStep); until
// the pass has reached a frame, a seek there runs the pass up to it first.
//
// Checkpoints are spaced so that they fit the handle's budget (64 MiB by
// default): a raw picture of width x stored height bytes plus its palette
// each, at least every kMinCheckpointSpacing frames apart and more where the
// budget asks for it. A 10-minute 640x480 film at 15 frames a second keeps
// one checkpoint every 43 frames.
//
// Looping: a file with a ring frame never decodes frame 0 again, and its
// ring frame is lossy, so the second lap differs slightly from the first. A
// seek during the first lap shows the frame as the first lap decodes it; a
// seek in any later lap shows it as the second lap decodes it (the pass
// checks whether the third lap agrees with the second and says so in
// ZanthLapsAgree). A seek to frame 0 always goes back to the first lap.
//
// Damaged films: a handle opened with kZanthOpenSalvage keeps only the
// frames it can play. A file cut short loses its incomplete records (and its
// ring frame); a record whose chunks do not fit, whose palette or video data
// does not decode, ends the playable film at the frame before it, unless a
// restart point follows, where play resumes. Structural damage is found at
// open; damage inside a frame's data is found by the index pass (ZanthVerify
// runs it to the end) or when playback first decodes the frame. The
// handle's header.frameCount is then the number of playable frames.

#include <cstddef>
#include <cstdint>

#include "decoder/zanth.h"

// The low two bits of a size-table entry are the writer's; ZanthC
// --seekable sets this one on a restart point. Readers that do not know it
// mask it off with the other.
constexpr uint32_t kZanthRestartPointFlag = 0x1;

// Open flag: keep what is playable of a damaged or cut-short file instead of
// refusing it.
constexpr uint32_t kZanthOpenSalvage = 0x4000000;

constexpr uint32_t kZanthMinCheckpointSpacing = 8;
constexpr size_t kZanthDefaultCheckpointBudget = size_t{64} << 20;

// Goes to frame `frame` (0-based) exactly, as described above. The next
// ZanthDecodeFrame decodes that frame, reports the whole picture as changed
// and leaves paletteChanged at 1 until then. A frame beyond the film goes to
// its last frame. Returns false on a null handle, a handle in its read-error
// state, or when the file could not be read while decoding forward.
bool ZanthSeekExact(Zanth* z, uint32_t frame);

// Runs the index pass for about `budgetMs` milliseconds (0: to the end).
// Returns true once the pass has covered every frame.
bool ZanthIndexStep(Zanth* z, uint32_t budgetMs);

// Frames whose checkpoints the pass has made (a seek at or below this is
// quick).
uint32_t ZanthIndexedFrames(const Zanth* z);

// How many frames a seek to `frame` would decode now: a caller shows that it
// is working when this is large.
uint32_t ZanthSeekCost(const Zanth* z, uint32_t frame);

// The checkpoint budget in bytes; applies to checkpoints made from now on.
void ZanthSetCheckpointBudget(Zanth* z, size_t bytes);
// Bytes the checkpoints hold now.
size_t ZanthCheckpointBytes(const Zanth* z);

// Frames marked as restart points in the file (of the playable frames).
uint32_t ZanthRestartPointCount(const Zanth* z);
bool ZanthIsRestartPoint(const Zanth* z, uint32_t frame);

// 1 during the first lap of looping playback, 2 during the second, and so on.
uint32_t ZanthLap(const Zanth* z);
// After the pass has covered the film: 1 when the third lap decodes exactly as
// the second (then every later lap does), 0 when it does not, 2 while unknown.
uint32_t ZanthLapsAgree(const Zanth* z);

// What a salvage open found. `damaged` is 0 for a sound file.
struct ZanthDamageReport {
  uint32_t damaged = 0;
  uint32_t framesInFile = 0;     // frames the header announces (not counting the ring frame)
  uint32_t playableFrames = 0;   // frames kept
  uint32_t firstDamagedFrame = 0;
  char reason[160] = {};         // "the file ends in frame 57 of 120", ...
};
// The report of a handle opened with kZanthOpenSalvage (empty otherwise).
ZanthDamageReport ZanthDamage(const Zanth* z);
// Runs the index pass to the end, so that every frame's data has been
// checked and the report is final.
void ZanthVerify(Zanth* z);
