/*
 * Parses zthdump's arguments and runs one of two modes, chosen by whether an output folder was
 * given. Without one, the file is opened and its header, statistics and per-frame size and type
 * tables are printed. With one, the capture back-end is installed before opening. Frames are then
 * decoded and each is written as a PNG or printed as an MD5, and after the handle closes the
 * captured sound goes to WAV files.
 */
#include "tools/zthdump/zthdump.h"

#include <md5.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "decoder/sound_backend.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tools/zthdump/capture_backend.h"
#include "tools/zthdump/image_files.h"

namespace zthdump {

const char* UsageText() {
  return "usage: zthdump FILE.zth\n"
         "       zthdump FILE.zth OUTDIR [--frames N] [--seeks 3,3,1] [--ymode none|interlace|double]\n"
         "                               [--offset BYTES] [--md5]\n";
}

namespace {

bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value) {
  // More than 20 characters cannot hold a 64-bit value. The '-' check is needed because strtoull
  // accepts a minus sign and wraps the result instead of failing, and *end rejects trailing text.
  if (text.empty() || text.size() > 20) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno || *end || text[0] == '-' || v > max) return false;
  *value = v;
  return true;
}

// "3,3,1": frame numbers separated by commas.
bool ParseSeeks(const std::string& v, std::vector<uint32_t>* seeks, std::string* error) {
  size_t start = 0;
  // Running while start equals the size makes a trailing comma yield an empty item, which fails,
  // as "3,,1" or an empty list does; "3,3,1" gives {3, 3, 1}.
  while (start <= v.size()) {
    const size_t comma = v.find(',', start);
    const std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint64_t n = 0;
    if (!ParseNumber(item, 0xFFFFFFFFu, &n)) {
      *error = "--seeks takes frame numbers separated by commas";
      return false;
    }
    seeks->push_back(static_cast<uint32_t>(n));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool ParseYMode(const std::string& v, YModeChoice* yMode, std::string* error) {
  if (v == "none") *yMode = YModeChoice::kNone;
  else if (v == "interlace") *yMode = YModeChoice::kInterlace;
  else if (v == "double") *yMode = YModeChoice::kDouble;
  else {
    *error = "--ymode takes none, interlace or double";
    return false;
  }
  return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Options* o, std::string* error) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as this option's value and steps past it, failing with "needs a
    // value" when the option is last.
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *v = args[++i];
      return true;
    };
    std::string v;
    uint64_t n = 0;
    if (a == "--md5") {
      o->md5 = true;
    } else if (a == "--frames") {
      if (!value(&v) || !ParseNumber(v, 0xFFFFFFFFu, &n)) {
        // Keeps the lambda's "needs a value" message when it set one.
        if (error->empty()) *error = "--frames takes a count";
        return false;
      }
      o->frames = static_cast<uint32_t>(n);
      o->framesGiven = true;
    } else if (a == "--offset") {
      if (!value(&v) || !ParseNumber(v, UINT64_MAX >> 1, &n)) {
        if (error->empty()) *error = "--offset takes a byte count";
        return false;
      }
      o->offset = n;
    } else if (a == "--seeks") {
      if (!value(&v) || !ParseSeeks(v, &o->seeks, error)) return false;
    } else if (a == "--ymode") {
      if (!value(&v) || !ParseYMode(v, &o->yMode, error)) return false;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      *error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 2) {
    *error = positional.empty() ? "no file given" : "too many arguments";
    return false;
  }
  o->file = platform::MapPath(positional[0]);
  if (positional.size() == 2) o->outDir = platform::MapPath(positional[1]);
  return true;
}

namespace {

const char* YModeName(uint32_t headerFlags) {
  // Bits 1 and 2 choose the mode. With both set (6) or neither, the name is "none"; flags 0x3 mask
  // to 2, "interlace".
  switch (headerFlags & 6) {
    case 2: return "interlace";
    case 4: return "double";
    default: return "none";
  }
}

void PrintInfo(const Zanth* z, const std::vector<uint32_t>& sizes, const std::vector<uint8_t>& types, FILE* out) {
  const ZanthHeader& h = z->header;
  std::fprintf(out, "signature        %.4s\n", h.signature);
  std::fprintf(out, "width            %u\n", h.width);
  std::fprintf(out, "height           %u\n", h.height);
  std::fprintf(out, "frames           %u\n", h.frameCount);
  std::fprintf(out, "frame rate       %d\n", h.frameRate);
  std::fprintf(out, "header flags     0x%x (ring frame %s, Y mode %s)\n", h.headerFlags,
               (h.headerFlags & 1) ? "yes" : "no", YModeName(h.headerFlags));
  std::fprintf(out, "tree block       %u bytes\n", h.treeBlockSize);
  std::fprintf(out, "tree sizes       pattern %u, pair %u, full %u, type %u\n", h.patternTreeSize, h.pairTreeSize,
               h.fullTreeSize, h.typeTreeSize);
  for (int i = 0; i < 7; ++i) {
    const uint32_t d = h.trackFormat[i];
    if (!d) continue;
    // The low 24 bits are the sample rate, bit 28 stereo, bit 29 16-bit. Bit 31 marks coded sound,
    // transform-coded when bit 26 or 27 is set and DPCM otherwise. So 0x30005622 reads as 22050
    // Hz, stereo, 16-bit, raw; a zero format is skipped.
    std::fprintf(out, "track %d          0x%08x: %u Hz, %s, %s, %s\n", i, d, d & 0xFFFFFF,
                 (d & (1u << 28)) ? "stereo" : "mono", (d & (1u << 29)) ? "16-bit" : "8-bit",
                 (d & (1u << 31)) ? ((d & (3u << 26)) ? "transform-coded" : "DPCM") : "raw");
  }
  std::fprintf(out, "largest frame    %u\n", z->largestFrame);
  std::fprintf(out, "average frame    %u\n", z->stats.averageFrameSize);
  std::fprintf(out, "peak second      %u bytes from frame %u\n", z->peakSecondBytes, z->peakSecondFrame);
  std::fprintf(out, "buffering        %s\n", (z->openFlags & kZanthOpenLoadAll) ? "load all" : "streaming");
  std::fprintf(out, "memory in use    %u\n", z->stats.memoryInUse);
  std::fprintf(out, "frame  size      type\n");
  for (size_t i = 0; i < sizes.size(); ++i)
    std::fprintf(out, "%5zu  %-8u  0x%02x%s\n", i, sizes[i], types[i], i == h.frameCount ? " ring" : "");
}

// The two tables, read straight from the file (the handle keeps them private).
bool ReadTables(int fd, uint64_t offset, uint32_t count, std::vector<uint32_t>* sizes, std::vector<uint8_t>* types) {
  // The file stores count four-byte little-endian sizes followed by count one-byte types, so 5
  // bytes per frame.
  std::vector<uint8_t> raw(size_t{count} * 5);
  if (platform::ReadAt(fd, raw.data(), raw.size(), offset + 104) != raw.size()) return false;
  sizes->resize(count);
  for (uint32_t i = 0; i < count; ++i)
    (*sizes)[i] = uint32_t{raw[4 * i]} | uint32_t{raw[4 * i + 1]} << 8 | uint32_t{raw[4 * i + 2]} << 16 |
                  uint32_t{raw[4 * i + 3]} << 24;
  types->assign(raw.begin() + count * 4, raw.end());
  return true;
}

std::string FrameName(uint32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05u", n);
  return name;
}

uint32_t OpenFlags(const Options& o, bool decode) {
  // Every mode asks for all tracks and no skipped frames. kFile adds no forcing flag, so the
  // file's own Y mode applies. Without decoding, the all-tracks bits are cleared again.
  uint32_t flags = kZanthOpenAllTracks | kZanthOpenNeverSkip;
  switch (o.yMode) {
    case YModeChoice::kNone: flags |= kZanthForceNoYMode; break;
    case YModeChoice::kInterlace: flags |= kZanthForceInterlace; break;
    case YModeChoice::kDouble: flags |= kZanthForceDouble; break;
    default: break;
  }
  if (!decode) flags &= ~kZanthOpenAllTracks;
  return flags;
}

// The MD5 of a frame: its pixels, then its palette, as 32 lower-case hex digits.
std::string FrameDigest(const std::vector<uint8_t>& pixels, const Zanth* z) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, pixels.data(), pixels.size());
  MD5Update(&context, &z->palette[0][0], sizeof z->palette);
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// Frame 0, then either the listed seeks or the frames in playback order:
// each one's MD5 printed, or its picture written to a PNG file.
int DumpFrames(Zanth* z, const Options& o, FILE* out, FILE* err) {
  const uint32_t w = z->header.width, h = z->header.height;
  // The buffer given to ZanthSetOutput is what the digest and PNG read after each decode, so it
  // must stay alive and unresized through the loop.
  std::vector<uint8_t> pixels(size_t{w} * h, 0);
  ZanthSetOutput(z, 0, 0, w, h, pixels.data(), 0);
  // The leading -1 is frame 0 with no seek. With seeks, each later step seeks, so --seeks 3,3,1
  // decodes frames 0, 3, 3, 1. Without seeks the list becomes total entries of -1, each after the
  // first advancing one frame, so --frames 0 decodes nothing.
  std::vector<int64_t> steps{-1};
  if (!o.seeks.empty()) {
    for (uint32_t s : o.seeks) steps.push_back(s);
  } else {
    const uint32_t total = o.framesGiven ? o.frames : z->header.frameCount;
    steps.assign(total, -1);
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    if (o.seeks.empty() && i > 0) ZanthAdvance(z);
    if (steps[i] >= 0) ZanthSeek(z, static_cast<uint32_t>(steps[i]));
    ZanthDecodeFrame(z);
    // Names count steps, not frame numbers: with seeks, frame_00001 is the first seek's picture.
    const std::string name = FrameName(static_cast<uint32_t>(i));
    if (o.md5) {
      std::fprintf(out, "%s  %s\n", FrameDigest(pixels, z).c_str(), name.c_str());
    } else if (!WritePalettePng(o.outDir + "/" + name + ".png", pixels.data(), w, h, z->palette)) {
      std::fprintf(err, "zthdump: cannot write %s/%s.png\n", o.outDir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}

// The sound of each track the file was opened with, as the device received
// it, to track_N.wav.
int WriteTracks(const Options& o, uint32_t openFlags, FILE* err) {
  for (int i = 0; i < 7; ++i) {
    // Only tracks whose bit is set in the handle's open flags get a file; each uses the format its
    // capture slot recorded at Open.
    if (!(openFlags & (kZanthOpenTrack0 << i))) continue;
    const CapturedTrack& t = Captured(i);
    const std::string path = o.outDir + "/track_" + std::to_string(i) + ".wav";
    if (!WriteWav(path, t.pcm, t.format.sampleRate, t.format.channels, t.format.bitsPerSample)) {
      std::fprintf(err, "zthdump: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int RunDump(const Options& o, FILE* out, FILE* err) {
  const bool decode = !o.outDir.empty();
  if (decode) {
    // Must precede ZanthOpen, because the back-end's Open records each track and its format.
    // Clearing drops sound left from an earlier run.
    zanth::InstallSoundBackend(CaptureBackend());
    ClearCaptured();
  }
  const platform::FileDescriptor fd = platform::OpenRegularFile(o.file);
  // Positions the descriptor at --offset before it goes to ZanthOpen; errno gives the reason for
  // either failure.
  if (!fd || !platform::SetFilePosition(fd.get(), o.offset)) {
    std::fprintf(err, "zthdump: cannot open '%s': %s\n", o.file.c_str(), std::strerror(errno));
    return 1;
  }
  ZanthHandle z(ZanthOpen(ZanthSource::File(fd.get()), OpenFlags(o, decode)));
  if (!z) {
    std::fprintf(err, "zthdump: %s is not a usable Zanther file\n", o.file.c_str());
    return 1;
  }
  int status = 0;
  if (!decode) {
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> types;
    // The tables hold one more entry when bit 0, the ring frame, is set. A short read sets status
    // 1 without a message.
    const uint32_t count = z->header.frameCount + (z->header.headerFlags & 1);
    if (!ReadTables(fd.get(), o.offset, count, &sizes, &types)) status = 1;
    else PrintInfo(z.get(), sizes, types, out);
  } else {
    platform::MakeFolder(o.outDir);
    status = DumpFrames(z.get(), o, out, err);
    if (z->readError) std::fprintf(err, "zthdump: decoding stopped: the file is damaged\n");
    // Saved here because the flags are still needed after the handle is gone.
    const uint32_t opened = z->openFlags;
    z.reset();  // plays out what is queued
    // Tracks are written only after the reset, because the capture back-end's Close drains the
    // remaining queued bytes into the captured buffers.
    if (status == 0) status = WriteTracks(o, opened, err);
  }
  return status;
}

}  // namespace zthdump
