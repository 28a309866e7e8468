#pragma once
// The Zanther decoder: opens a .zth file, decodes its frames into a caller's
// buffer, plays its sound tracks through the installed sound back-end, times
// the frames against the clock or the sound, and names the rectangles that a
// frame changed.
//
// Typical display cycle:
//   Zanth* z = ZanthOpen("film.zth", kZanthOpenAllTracks, kZanthReadAheadAuto);
//   ZanthSetOutput(z, 0, 0, pitch, lines, pixels, 0);
//   for (;;) {
//     ZanthDecodeFrame(z);                          // sound + video of the current frame
//     while (ZanthNextDirtyRect(z, 0)) Blit(z->dirtyLeft, ...);
//     while (ZanthNotYetDue(z)) PumpMessages();
//     ZanthAdvance(z);
//   }
//   ZanthClose(z);
//
// Every operation accepts a null handle and then does nothing (returning 0).
// A file that cannot be used fails the open (null; the reason goes to the
// debug output, see platform/debug_output.h). A file whose later data turns out
// to be unreadable or corrupt puts the handle into its read-error state
// (`readError` non-zero): from then on decode, advance and seek only count
// frames, and the output buffer keeps its last image.
//
// Not thread-safe: one thread uses a handle. Only the sound back-end may work
// on the track rings from a thread of its own.

#include <cstddef>
#include <cstdint>

// Sound tracks a file can carry.
constexpr int kZanthTrackCount = 7;

// The 104-byte file header as it is in the file (little-endian fields).
struct ZanthHeader {
  char signature[4];           // "ZTH2" or "ZTH4"
  uint32_t width;              // pixels
  uint32_t height;             // lines as stored; doubled in the handle when a Y mode is in force
  uint32_t frameCount;         // frames, not counting the ring frame
  int32_t frameRate;           // > 0 ms per frame, < 0 its magnitude in 10-us units, 0 = no timing
  uint32_t headerFlags;        // bit 0 ring frame, bit 1 Y-interlace, bit 2 Y-double
  uint32_t soundChunkMax[kZanthTrackCount];  // the writer's; unused here
  uint32_t treeBlockSize;      // bytes of the tree block
  uint32_t patternTreeSize;    // bytes reserved for each decoded tree's nodes
  uint32_t pairTreeSize;
  uint32_t fullTreeSize;
  uint32_t typeTreeSize;
  uint32_t trackFormat[kZanthTrackCount];    // sound track descriptors
  uint32_t reserved;
};
static_assert(sizeof(ZanthHeader) == 104);

// Counters kept per handle; times are ZanthMilliseconds values or durations in ms.
struct ZanthStatistics {
  uint32_t bytesRead;
  uint32_t readTimeMs;
  uint32_t readAheadBytes;
  uint32_t readAheadTimeMs;
  uint32_t largestReadAheadFill;
  uint32_t memoryInUse;
  uint32_t decodeStartTime;
  uint32_t decodeEndTime;
  uint32_t rectQueryStartTime;
  uint32_t firstDecodeTime;
  uint32_t openTimeMs;
  uint32_t openReadTimeMs;
  uint32_t framesDecoded;
  uint32_t framesSkipped;
  uint32_t blitTimeMs;
  uint32_t decodeEndToQueryMs;
  uint32_t totalDecodeMs;
  uint32_t slowestFrameMs;
  uint32_t secondSlowestFrameMs;
  uint32_t slowestFrame;
  uint32_t secondSlowestFrame;
  uint32_t averageFrameSize;
  uint32_t peakMemoryInUse;
};

struct ZanthPrivate;

// The handle of one open file. Callers read the public fields; only the
// library writes them.
struct Zanth {
  ZanthHeader header;          // frameRate may be overridden (flag 0x80); height doubled in a Y mode
  uint32_t paletteChanged;     // 1 when preparing the current frame changed the palette
  uint8_t palette[256][3];     // red, green, blue, 8 bits each
  uint32_t currentFrame;       // frame prepared for decoding; frameCount while the ring frame is
  uint32_t dirtyLeft, dirtyTop, dirtyWidth, dirtyHeight;  // last ZanthNextDirtyRect result
  uint32_t openFlags;          // see ZanthOpen
  uint32_t outLeft, outTop;    // origin of the last ZanthSetOutput
  uint32_t largestFrame;       // largest frame size table entry, flag bits included
  uint32_t peakSecondBytes;    // most bytes in any one second of consecutive frames
  uint32_t peakSecondFrame;    // 1 + first frame of that second
  uint32_t readError;          // 0, kZanthShortRead or kZanthCorruptData
  ZanthStatistics stats;
  ZanthPrivate* internal;      // the library's
};

constexpr uint32_t kZanthShortRead = 1;    // a read returned fewer bytes than the file announced
constexpr uint32_t kZanthCorruptData = 2;  // a frame record could not be decoded

// Open flags.
constexpr uint32_t kZanthOpenMemoryImage = 0x10;     // set by ZanthSource::Image; implies load-all
constexpr uint32_t kZanthOpenPanControl = 0x20;
constexpr uint32_t kZanthOpenVolumeControl = 0x40;
constexpr uint32_t kZanthOpenRateOverride = 0x80;    // use ZanthSetFrameRateOverride's value
constexpr uint32_t kZanthOpenFillReadAhead = 0x100;  // fill the read-ahead ring before returning
constexpr uint32_t kZanthOpenLoadAll = 0x200;        // read every frame record at open
constexpr uint32_t kZanthOpenNeverSkip = 0x400;      // never drop the video of a late frame
constexpr uint32_t kZanthOpenThrottle = 0x800;       // reads at ZanthSetSimulatedReadRate's rate
constexpr uint32_t kZanthOpenFileHandle = 0x1000;    // set by ZanthSource::File
constexpr uint32_t kZanthOpenTrack0 = 0x2000;        // track i: kZanthOpenTrack0 << i
constexpr uint32_t kZanthOpenAllTracks = 0xFE000;
constexpr uint32_t kZanthForceInterlace = 0x100000;
constexpr uint32_t kZanthForceDouble = 0x200000;
constexpr uint32_t kZanthForceNoYMode = 0x300000;
constexpr uint32_t kZanthOpenCallerMemory = 0x2000000;  // set when handle memory is given

constexpr uint32_t kZanthReadAheadAuto = 0xFFFFFFFFu;

// Where a file comes from.
struct ZanthSource {
  enum class Kind { kPath, kFileDescriptor, kImage };
  Kind kind = Kind::kPath;
  const char* path = nullptr;       // kPath: a native file name
  int fd = -1;                      // kFileDescriptor: open for reading, positioned at the header;
                                    // the library reads it but never closes it
  const uint8_t* image = nullptr;   // kImage: the whole file in memory, owned by the caller and
  size_t imageSize = 0;             // kept alive and unchanged until ZanthClose

  static ZanthSource Path(const char* p) { ZanthSource s; s.kind = Kind::kPath; s.path = p; return s; }
  static ZanthSource File(int f) { ZanthSource s; s.kind = Kind::kFileDescriptor; s.fd = f; return s; }
  static ZanthSource Image(const void* data, size_t size) {
    ZanthSource s;
    s.kind = Kind::kImage;
    s.image = static_cast<const uint8_t*>(data);
    s.imageSize = size;
    return s;
  }
};

// Opens a file and prepares frame 0 (its palette applied; paletteChanged is 1
// when frame 0 carries a palette). readAheadSize: kZanthReadAheadAuto chooses
// the read-ahead ring size (and load-all for small files); other values are
// rounded up to a multiple of 4096, at least 8192. Tracks named by the
// kZanthOpenTrack0 << i flags are opened when the file has them; a track that
// cannot open is skipped. `handleMemory`, when given, is used for the handle
// (the library then never frees it); internal buffers are still allocated.
// Returns null on failure; everything allocated is released then.
Zanth* ZanthOpen(const ZanthSource& source, uint32_t flags, uint32_t readAheadSize = kZanthReadAheadAuto,
                 Zanth* handleMemory = nullptr);
inline Zanth* ZanthOpen(const char* path, uint32_t flags, uint32_t readAheadSize = kZanthReadAheadAuto) {
  return path ? ZanthOpen(ZanthSource::Path(path), flags, readAheadSize) : nullptr;
}

// Closes the tracks and the file (unless the caller's descriptor), frees every
// buffer, zero-fills the handle and frees it (unless the caller's memory).
void ZanthClose(Zanth* z);

// Output flags.
constexpr uint32_t kZanthOutputBottomUp = 0x1;
constexpr uint32_t kZanthOutput555 = 0x80000000u;
constexpr uint32_t kZanthOutput565 = 0xC0000000u;

// Pixel (left, top) of `buffer` (pitch bytes per line, bufferHeight lines,
// line bufferHeight - 1 - y being visual line y when bottom-up) receives the
// frame's top-left pixel; 8-bit indices, or 16-bit colours when the top bits
// ask for them. Blocks that would fall outside the buffer are decoded but not
// drawn. A null buffer removes the output (frames then decode no video).
void ZanthSetOutput(Zanth* z, uint32_t left, uint32_t top, uint32_t pitch, uint32_t bufferHeight, void* buffer,
                    uint32_t outputFlags);

// Moves to the next frame in playback order (after the last frame: the ring
// frame and then frame 1, or frame 0 with a cleared palette) and prepares it.
void ZanthAdvance(Zanth* z);

// Goes to frame `frame` (1-based; 0 is taken as 1) unless it is current.
// Frame numbers beyond the file go where advancing past the last frame goes:
// frame 0, or with a ring frame the ring frame (frameCount + 1) and beyond it frame 1.
void ZanthSeek(Zanth* z, uint32_t frame);

// Decodes the current frame's sound and, unless the frame is dropped as late,
// its video into the output. Returns 1 when the frame is late against the sound.
uint8_t ZanthDecodeFrame(Zanth* z);

// 1 while the current frame's display time has not come, else 0. Uses the
// wait to read ahead.
uint32_t ZanthNotYetDue(Zanth* z);

// After a decode: 1 with dirtyLeft..dirtyHeight set to the next changed
// rectangle (in buffer pixels), 0 when there are no more. Mode 0 merges strips
// into rectangles with little waste, mode 1 gives one bounding rectangle,
// mode 2 returns 0.
uint32_t ZanthNextDirtyRect(Zanth* z, uint32_t mode);

// 0 pauses the handle's tracks; non-zero resumes them (negative: with silence
// first). Returns 0 when a track fails to restart, else 1.
uint32_t ZanthSoundEnable(Zanth* z, int32_t mode);

// Lets the sound back-end feed its device; nothing when no track is open.
void ZanthSoundService();

// Asks for the ring sound back-end (a half-second device ring per track,
// serviced by a timer thread too) in place of the default block back-end.
// When a back-end is installed already, returns whether it is the ring one;
// otherwise installs the ring one and returns true when there is a display
// and a sound device, else returns false (the default is used). The argument
// is accepted for compatibility and not used.
bool ZanthSoundViaDirectSound(void* soundObject);

// The program's window, for the sound output (recorded; named in the debug output).
void ZanthSoundWindow(void* window);

// 0: never use the SIMD decoder; 1: use it when the processor has it; 2: only
// report. Returns 1 when the SIMD decoder is in use.
uint32_t ZanthMMXMode(uint32_t mode);

// Library-wide settings behind kZanthOpenRateOverride and kZanthOpenThrottle.
void ZanthSetFrameRateOverride(int32_t frameRate);
void ZanthSetSimulatedReadRate(uint32_t bytesPerSecond);
