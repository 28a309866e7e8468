// Opening and closing a file: header, tables and trees read and checked,
// buffering chosen, frame 0 prepared, tracks opened.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "decoder/allocator.h"
#include "decoder/clock.h"
#include "decoder/frame_statistics.h"
#include "decoder/zanth_internal.h"
#include "platform/debug_output.h"

namespace {

using namespace zanth;

std::atomic<int32_t> gFrameRateOverride{0};

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Debug(const char* text) { platform::DebugOutput(text); }

// Reads bytes at an offset of the source (file or image); false when short.
class HeaderReader {
 public:
  HeaderReader(const FileInput* file, const uint8_t* image, uint64_t size) : file_(file), image_(image), size_(size) {}
  uint64_t size() const { return size_; }
  bool Read(uint64_t offset, void* dst, size_t n, ZanthStatistics* stats) const {
    if (offset > size_ || n > size_ - offset) return false;
    if (image_) {
      std::memcpy(dst, image_ + offset, n);
      return true;
    }
    const size_t got = file_->ReadAt(offset, dst, n);
    stats->bytesRead += static_cast<uint32_t>(got);
    return got == n;
  }

 private:
  const FileInput* file_;
  const uint8_t* image_;
  uint64_t size_;
};

// Everything the open allocates, released in one place whatever step failed.
void ReleaseInternals(Zanth* z) {
  ZanthPrivate* p = z->internal;
  if (!p) return;
  p->tracks.CloseAll();
  ZanthFree(p->recordOffsets);
  ZanthFree(p->recordTypes);
  ZanthFree(p->recordSizes);
  ZanthFree(p->changedMap);
  p->~ZanthPrivate();
  ZanthFree(p);
  z->internal = nullptr;
}

// Fails the open: frees what it made and says why.
Zanth* Fail(Zanth* z, bool callerMemory, const char* message) {
  Debug(message);
  if (z) {
    ReleaseInternals(z);
    std::memset(z, 0, sizeof *z);
    if (!callerMemory) ZanthFree(z);
  }
  return nullptr;
}

bool ValidHeader(const ZanthHeader& h) {
  return std::memcmp(h.signature, "ZTH2", 4) == 0 || std::memcmp(h.signature, "ZTH4", 4) == 0;
}

uint32_t RoundUp(uint64_t v, uint32_t to) { return static_cast<uint32_t>((v + to - 1) / to * to); }

// The steps of an open. Each returns null on success or the message the
// failed open reports; the caller releases what was made.
using StepError = const char*;

// Reads the 104 header bytes field by field (little-endian) and checks the
// signature and the picture's size.
StepError ReadHeader(const HeaderReader& in, Zanth* z) {
  uint8_t raw[104];
  if (!in.Read(0, raw, sizeof raw, &z->stats)) return "Wasn't a Zanther file\r\n";
  ZanthHeader& h = z->header;
  auto u32 = [&raw](size_t offset) { return ReadU32(raw + offset); };
  std::memcpy(h.signature, raw, 4);
  h.width = u32(4);
  h.height = u32(8);
  h.frameCount = u32(12);
  h.frameRate = static_cast<int32_t>(u32(16));
  h.headerFlags = u32(20);
  for (int i = 0; i < 7; ++i) h.soundChunkMax[i] = u32(24 + 4 * i);
  h.treeBlockSize = u32(52);
  h.patternTreeSize = u32(56);
  h.pairTreeSize = u32(60);
  h.fullTreeSize = u32(64);
  h.typeTreeSize = u32(68);
  for (int i = 0; i < 7; ++i) h.trackFormat[i] = u32(72 + 4 * i);
  h.reserved = u32(100);
  if (!ValidHeader(h)) return "Wasn't a Zanther file\r\n";
  if (h.width == 0 || h.height == 0 || h.width > kMaxDimension || h.height > kMaxDimension ||
      uint64_t{h.width} * h.height > kMaxPixels || h.frameCount == 0 || h.frameCount > kMaxFrames)
    return "Unsupported Zanther file dimensions\r\n";
  return nullptr;
}

// The frame period, with the library-wide override when the opener asks for it.
void SetTiming(Zanth* z, uint32_t flags) {
  ZanthPrivate* p = z->internal;
  ZanthHeader& h = z->header;
  p->periodBeforeOverride = PeriodFromFrameRate(h.frameRate);
  if (flags & kZanthOpenRateOverride) h.frameRate = gFrameRateOverride;
  p->period = PeriodFromFrameRate(h.frameRate);
}

// The record size and type tables that follow the header.
StepError ReadTables(const HeaderReader& in, Zanth* z) {
  ZanthPrivate* p = z->internal;
  const ZanthHeader& h = z->header;
  p->ringFrame = (h.headerFlags & 1) != 0;
  const uint32_t n = h.frameCount + (p->ringFrame ? 1 : 0);
  p->recordCount = n;
  if (104 + uint64_t{n} * 5 > in.size()) return "Truncated Zanther file: frame tables\r\n";
  p->recordSizes = static_cast<uint32_t*>(ZanthAlloc(size_t{n} * 4));
  p->recordTypes = static_cast<uint8_t*>(ZanthAlloc(n));
  p->recordOffsets = static_cast<uint64_t*>(ZanthAlloc((size_t{n} + 1) * 8));
  if (!p->recordSizes || !p->recordTypes || !p->recordOffsets) return "Couldn't allocate track table\r\n";
  AccountMemory(z, int64_t{n} * 13 + 8);
  uint8_t* sizeBytes = reinterpret_cast<uint8_t*>(p->recordSizes);
  if (!in.Read(104, sizeBytes, size_t{n} * 4, &z->stats) || !in.Read(104 + uint64_t{n} * 4, p->recordTypes, n, &z->stats))
    return "Truncated Zanther file: frame tables\r\n";
  for (uint32_t i = 0; i < n; ++i) p->recordSizes[i] = ReadU32(sizeBytes + 4 * i);
  return nullptr;
}

// The tree block, read whole and turned into the four video trees. Its
// announced size is capped at what four trees of the largest size the
// decoder accepts can take, so a hostile size never sizes a buffer.
StepError ReadTrees(const HeaderReader& in, Zanth* z) {
  ZanthPrivate* p = z->internal;
  const ZanthHeader& h = z->header;
  const uint64_t tablesEnd = 104 + uint64_t{p->recordCount} * 5;
  p->frameDataOffset = tablesEnd + h.treeBlockSize;
  if (h.treeBlockSize > VideoTrees::kMaxBlockBytes) return "Corrupt Zanther file: tree block\r\n";
  if (p->frameDataOffset > in.size()) return "Truncated Zanther file: tree block\r\n";
  const uint64_t wanted = uint64_t{h.treeBlockSize} + 4096;
  const size_t scratchSize = RoundUp(wanted > 8192 ? wanted : 8192, 4);
  uint8_t* block = static_cast<uint8_t*>(ZanthAlloc(scratchSize));
  if (!block) return "Couldn't allocate input buffer\r\n";
  const bool read = in.Read(tablesEnd, block, h.treeBlockSize, &z->stats);
  const uint32_t sizes[4] = {h.patternTreeSize, h.pairTreeSize, h.fullTreeSize, h.typeTreeSize};
  const TreeStatus status = read ? p->trees.Read(block, h.treeBlockSize, sizes) : TreeStatus::kTruncated;
  ZanthFree(block);
  switch (status) {
    case TreeStatus::kOk:
      break;
    case TreeStatus::kOutOfMemory:
      return "Couldn't allocate input buffer\r\n";
    case TreeStatus::kTooLarge:
      return "Corrupt Zanther file: a tree exceeds its size\r\n";
    default:
      return "Corrupt Zanther file: tree block\r\n";
  }
  AccountMemory(z, int64_t{4} * (p->trees.pattern.nodeCount() + p->trees.pair.nodeCount() +
                                 p->trees.full.nodeCount() + p->trees.type.nodeCount()) +
                       3 * 16384 + 4096);
  return nullptr;
}

// A file cut short keeps the records that are whole; the ring frame goes
// unless it is whole too.
void KeepCompleteRecords(Zanth* z, uint64_t available) {
  ZanthPrivate* p = z->internal;
  const uint32_t n = p->recordCount;
  uint32_t whole = 0;
  while (whole < n && p->recordOffsets[whole + 1] <= available) ++whole;
  ZanthHeader& h = z->header;
  ZanthDamageReport& report = p->damage;
  report.damaged = 1;
  report.firstDamagedFrame = whole;
  if (whole >= h.frameCount)
    std::snprintf(report.reason, sizeof report.reason, "the file ends inside its ring frame");
  else
    std::snprintf(report.reason, sizeof report.reason, "the file ends inside frame %u of %u", whole + 1, h.frameCount);
  if (whole < n) {
    p->ringFrame = false;
    h.headerFlags &= ~1u;
    if (h.frameCount > whole) h.frameCount = whole;
    p->recordCount = h.frameCount;
  }
}

// Record positions; every record must lie inside the file.
StepError PlaceRecords(const HeaderReader& in, Zanth* z, SizeFigures* figures) {
  ZanthPrivate* p = z->internal;
  const uint32_t n = p->recordCount;
  p->recordOffsets[0] = 0;
  for (uint32_t i = 0; i < n; ++i) p->recordOffsets[i + 1] = p->recordOffsets[i] + (p->recordSizes[i] & ~3u);
  if (p->recordOffsets[n] > in.size() - p->frameDataOffset) {
    if (!p->salvage) return "Truncated Zanther file: frame records\r\n";
    KeepCompleteRecords(z, in.size() - p->frameDataOffset);
    if (z->header.frameCount == 0) return "Truncated Zanther file: frame records\r\n";
  }
  uint32_t framesPerSecond = p->period ? 100000 / p->period : 100000;
  if (framesPerSecond == 0) framesPerSecond = 1;
  *figures = MeasureFrameSizes(p->recordSizes, p->recordCount, framesPerSecond);
  z->largestFrame = figures->largest;
  z->peakSecondBytes = figures->peakSecondBytes;
  z->peakSecondFrame = figures->peakSecondFrame;
  z->stats.averageFrameSize = figures->average;
  return nullptr;
}

// Streams the records through a read-ahead ring, or loads them all (small
// files, memory images, or when the opener asks).
StepError StartBuffering(const ZanthSource& source, const uint8_t* image, Zanth* z, uint32_t readAheadSize,
                         const SizeFigures& figures, uint32_t* flags) {
  ZanthPrivate* p = z->internal;
  const uint64_t total = p->recordOffsets[p->recordCount];
  if (!(*flags & kZanthOpenLoadAll)) {
    const uint32_t ring = ReadAheadRingSize(readAheadSize, p->period != 0, figures.peakSecondBytes, total);
    if (total * 4 / 5 <= ring) {
      *flags |= kZanthOpenLoadAll;
    } else {
      if (!p->frames.StartStreaming(&p->file, p->frameDataOffset, total, ring, figures.largest & ~3u, &z->stats))
        return "Couldn't allocate I/O buffer\r\n";
      p->frames.SetThrottle((*flags & kZanthOpenThrottle) != 0);
    }
  }
  if (*flags & kZanthOpenLoadAll) {
    if (image) {
      p->frames.UseImage(image + p->frameDataOffset, total);
    } else {
      bool shortRead = false;
      if (!p->frames.LoadAll(&p->file, p->frameDataOffset, total, &z->stats, &shortRead))
        return shortRead ? "Truncated Zanther file: frame records\r\n" : "Couldn't allocate I/O buffer\r\n";
      if (source.kind == ZanthSource::Kind::kPath) p->file.Close();
    }
  }
  AccountMemory(z, static_cast<int64_t>(p->frames.memoryBytes()));
  return nullptr;
}

// Block geometry and the map of changed blocks.
StepError PrepareVideo(Zanth* z) {
  ZanthPrivate* p = z->internal;
  const ZanthHeader& h = z->header;
  p->format.blocksX = h.width / 4;
  p->format.blocksY = h.height / 4;
  p->format.zth4 = std::memcmp(h.signature, "ZTH4", 4) == 0;
  p->storedHeight = h.height;
  const size_t mapBytes = ChangedMapBytes(p->format);
  p->changedMap = static_cast<uint8_t*>(ZanthAlloc(mapBytes));
  if (!p->changedMap) return "Couldn't allocate I/O buffer\r\n";
  std::memset(p->changedMap, 0, mapBytes);
  AccountMemory(z, static_cast<int64_t>(mapBytes));
  return nullptr;
}

// Opens the tracks the opener names; a track that cannot open is skipped.
void OpenTracks(Zanth* z, uint32_t flags) {
  ZanthPrivate* p = z->internal;
  const ZanthHeader& h = z->header;
  const TrackTiming timing{p->period, p->periodBeforeOverride, h.frameCount};
  for (int i = 0; i < 7; ++i) {
    if (!(flags & (kZanthOpenTrack0 << i))) continue;
    if (p->tracks.Open(i, h.trackFormat[i], timing, flags)) z->openFlags |= kZanthOpenTrack0 << i;
  }
  AccountMemory(z, static_cast<int64_t>(p->tracks.memoryBytes()));
}

// The file's Y mode, unless the opener forces one; the handle's height is the
// displayed one.
void ApplyYMode(Zanth* z, uint32_t flags) {
  ZanthPrivate* p = z->internal;
  ZanthHeader& h = z->header;
  uint32_t yBits = h.headerFlags & 6;
  switch (flags & kZanthForceNoYMode) {
    case kZanthForceInterlace: yBits = 2; break;
    case kZanthForceDouble: yBits = 4; break;
    case kZanthForceNoYMode: yBits = 0; break;
    default: break;
  }
  h.headerFlags = (h.headerFlags & ~6u) | yBits;
  p->yMode = yBits == 2 ? YMode::kInterlace : yBits == 4 ? YMode::kDouble : YMode::kNone;
  if (p->yMode == YMode::kInterlace) z->openFlags |= kZanthForceInterlace;
  if (p->yMode == YMode::kDouble) z->openFlags |= kZanthForceDouble;
  if (p->yMode != YMode::kNone) h.height *= 2;
}

// Where the file's bytes come from: an open file, or an image in memory.
struct OpenedSource {
  FileInput file;
  const uint8_t* image = nullptr;
  uint64_t size = 0;
};

// Opens the source the opener names and adds its kind to `flags`. False when
// it cannot be read: `message` says why (it stays null for a missing path,
// which fails without a word).
bool OpenSource(const ZanthSource& source, OpenedSource& opened, uint32_t& flags, const char*& message) {
  switch (source.kind) {
    case ZanthSource::Kind::kPath:
      if (!source.path) return false;
      Debug((std::string("ZanthOpen - file: ") + source.path + "\r\n").c_str());
      if (!opened.file.OpenPath(source.path)) break;
      opened.size = opened.file.size();
      return true;
    case ZanthSource::Kind::kFileDescriptor:
      Debug(("ZanthOpen - file handle: " + std::to_string(source.fd) + "\r\n").c_str());
      if (!opened.file.Adopt(source.fd)) break;
      flags |= kZanthOpenFileHandle;
      opened.size = opened.file.size();
      return true;
    case ZanthSource::Kind::kImage:
      if (!source.image) break;
      opened.image = source.image;
      opened.size = source.imageSize;
      flags |= kZanthOpenMemoryImage | kZanthOpenLoadAll;
      return true;
  }
  message = "Couldn't open the Zanther file\r\n";
  return false;
}

// The handle, in the caller's memory or allocated, cleared, with its private
// part. Null when out of memory (reported).
Zanth* NewHandle(Zanth* handleMemory, bool callerMemory) {
  Zanth* z = handleMemory ? handleMemory : static_cast<Zanth*>(ZanthAlloc(sizeof(Zanth)));
  if (!z) return Fail(nullptr, callerMemory, "Couldn't allocate Zanth structure\r\n");
  std::memset(z, 0, sizeof *z);
  void* privateMemory = ZanthAlloc(sizeof(ZanthPrivate));
  if (!privateMemory) return Fail(z, callerMemory, "Couldn't allocate Zanth structure\r\n");
  z->internal = new (privateMemory) ZanthPrivate;
  AccountMemory(z, sizeof(Zanth) + sizeof(ZanthPrivate));
  return z;
}

// The steps that read and check the file, in order, up to the decoder's
// buffers; the first that fails ends the open.
StepError ReadFile(const ZanthSource& source, const HeaderReader& in, const uint8_t* image, Zanth* z,
                   uint32_t readAheadSize, uint32_t* flags) {
  SizeFigures figures;
  z->internal->salvage = (*flags & kZanthOpenSalvage) != 0;
  StepError error = ReadHeader(in, z);
  z->internal->damage.framesInFile = z->header.frameCount;
  if (!error) {
    SetTiming(z, *flags);
    error = ReadTables(in, z);
  }
  if (!error) error = ReadTrees(in, z);
  if (!error) error = PlaceRecords(in, z, &figures);
  if (!error) error = StartBuffering(source, image, z, readAheadSize, figures, flags);
  if (!error) error = PrepareVideo(z);
  return error;
}

// An opened handle at frame 0, its tracks open.
void StartAtFrameZero(Zanth* z, uint32_t flags) {
  ZanthPrivate* p = z->internal;
  z->openFlags = flags & ~0x3FE000u;
  p->paletteFrame = -1;
  z->currentFrame = 0;
  PrepareCurrentFrame(z);
  OpenTracks(z, flags);
  if (flags & kZanthOpenFillReadAhead) p->frames.FillReadAhead();
  ApplyYMode(z, flags);
}

}  // namespace

namespace zanth {

void AccountMemory(Zanth* z, int64_t bytes) {
  ZanthPrivate* p = z->internal;
  p->memoryBytes = static_cast<uint64_t>(static_cast<int64_t>(p->memoryBytes) + bytes);
  z->stats.memoryInUse = static_cast<uint32_t>(p->memoryBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : p->memoryBytes);
  if (z->stats.memoryInUse > z->stats.peakMemoryInUse) z->stats.peakMemoryInUse = z->stats.memoryInUse;
}

}  // namespace zanth

void ZanthSetFrameRateOverride(int32_t frameRate) { gFrameRateOverride = frameRate; }
void ZanthSetSimulatedReadRate(uint32_t bytesPerSecond) { zanth::SetSimulatedReadRate(bytesPerSecond); }

Zanth* ZanthOpen(const ZanthSource& source, uint32_t flags, uint32_t readAheadSize, Zanth* handleMemory) {
  const uint32_t start = ZanthMilliseconds();
  const bool callerMemory = handleMemory != nullptr;
  flags &= ~(kZanthOpenMemoryImage | kZanthOpenFileHandle | kZanthOpenCallerMemory);
  if (callerMemory) flags |= kZanthOpenCallerMemory;

  OpenedSource opened;
  const char* message = nullptr;
  if (!OpenSource(source, opened, flags, message)) return message ? Fail(nullptr, callerMemory, message) : nullptr;
  Zanth* z = NewHandle(handleMemory, callerMemory);
  if (!z) return nullptr;
  z->internal->file.TakeFrom(opened.file);
  const HeaderReader in(&z->internal->file, opened.image, opened.size);
  if (StepError error = ReadFile(source, in, opened.image, z, readAheadSize, &flags))
    return Fail(z, callerMemory, error);
  StartAtFrameZero(z, flags);
  if (z->header.frameCount == 0) return Fail(z, callerMemory, "No playable Zanther frames\r\n");

  z->stats.openTimeMs = ZanthMilliseconds() - start;
  z->stats.openReadTimeMs = z->stats.readTimeMs;
  Debug(("ZanthOpen returned: " + std::to_string(reinterpret_cast<uintptr_t>(z)) + "\r\n").c_str());
  return z;
}

void ZanthClose(Zanth* z) {
  if (!z) return;
  Debug(("ZanthClose: " + std::to_string(reinterpret_cast<uintptr_t>(z)) + "\r\n").c_str());
  const bool callerMemory = (z->openFlags & kZanthOpenCallerMemory) != 0;
  ReleaseInternals(z);
  std::memset(z, 0, sizeof *z);
  if (!callerMemory) ZanthFree(z);
}
