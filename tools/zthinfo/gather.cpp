// Collecting the facts: the graphics reader, the sound reader and the file
// system, in that order.

#include <cstdio>
#include <cstring>
#include <memory>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "decoder/zanth_seek.h"
#include "platform/files.h"
#include "qelutil/graphics/gfile_ptr.h"
#include "qelutil/graphics/readers/frame_decoder.h"
#include "qelutil/progress.h"
#include "qelutil/sound/sfile_ptr.h"
#include "qelutil/zanther_damage.h"
#include "tools/common/tool_args.h"
#include "tools/zthinfo/zthinfo.h"

namespace zthinfo {
namespace {

constexpr uint32_t kKindZanther = 129;
constexpr uint32_t kKindNoPicture = 512;
// How the graphics reader says that no decoder knows the file's first bytes.
constexpr const char* kNotGraphics = "not in a graphics format that can be read";

// The problem line of a damaged Zanther file: the decoder's reason and the
// frames it can play. Empty for a whole file.
std::string DamageText(const Zanth* z) {
  const ZanthDamageReport report = ZanthDamage(z);
  if (!report.damaged) return {};
  return "Damaged Zanther file: " + std::string(report.reason, strnlen(report.reason, sizeof report.reason)) + "; " +
         std::to_string(report.playableFrames) + (report.playableFrames == 1 ? " playable frame." : " playable frames.");
}

// A file with a Zanther signature that the graphics reader refused: what the
// decoder can still say of it.
std::string UnreadableZantherProblem(const std::string& path) {
  ZanthHandle z(ZanthOpen(path.c_str(), qel::kToolZantherOpen));
  if (z) {
    ZanthSetCheckpointBudget(z.get(), qel::kToolCheckpointBudget);
    ZanthVerify(z.get());
    std::string text = DamageText(z.get());
    if (!text.empty()) return text;
  }
  return std::string("Damaged Zanther file: ") + qel::kNothingPlayable + "; 0 playable frames.";
}

// Read without waiting on a pipe or device: only a regular file can be a film.
bool HasZantherSignature(const std::string& path) {
  char head[4] = {};
  const platform::StreamPtr f = platform::OpenRegularStream(path);
  return f && std::fread(head, 1, 4, f.get()) == 4 && (std::memcmp(head, "ZTH2", 4) == 0 || std::memcmp(head, "ZTH4", 4) == 0);
}

GraphicsFacts FromReader(const qel::graphics::GFile& g, std::string& damage) {
  GraphicsFacts f;
  f.kindName = g.kindName;
  f.kind = g.kind;
  f.width = g.fileWidth;
  f.height = g.fileHeight;
  f.frames = g.frameCount;
  f.depth = g.depth;
  f.rateNumerator = g.rateNumerator;
  f.rateDenominator = g.rateDenominator;
  f.fileSize = g.fileSize;
  if (g.kind == kKindZanther) {
    f.zanther = true;
    if (const Zanth* z = static_cast<const Zanth*>(g.zanth)) {
      f.largestFrame = z->largestFrame;
      f.peakSecondBytes = z->peakSecondBytes;
      f.peakSecondFrame = z->peakSecondFrame;
      f.headerFlags = z->header.headerFlags;
      f.restartPoints = ZanthRestartPointCount(z);
      // The reader has checked every frame (the count is final).
      damage = DamageText(z);
    }
    for (int i = 0; i < 8; ++i) {
      const uint32_t d = g.trackFormat[i];
      if (d == 0) continue;
      TrackFacts t;
      t.slot = i + 1;
      t.rateHz = d & 0xFFFFFF;
      t.bits = (d >> 29 & 1) ? 16 : 8;
      t.stereo = d >> 28 & 1;
      t.quorAudio = d >> 27 & 1;
      f.tracks.push_back(t);
    }
  }
  return f;
}

// Windows attributes have no exact counterpart here: a regular file counts as
// archived (Windows marks every file it writes), a file without the owner's
// write permission as read only, a name beginning with a dot as hidden, and
// anything that is neither a file nor a folder (devices, pipes, sockets) as a
// system file.
std::optional<EntryFacts> LookUp(const std::string& path) {
  const std::optional<platform::FileStatus> st = platform::StatusOf(path);
  if (!st) return std::nullopt;
  EntryFacts e;
  e.directory = st->kind == platform::FileKind::kFolder;
  e.size = st->size;
  e.modified = static_cast<std::time_t>(st->modified);
  e.archive = st->kind == platform::FileKind::kFile;
  e.readOnly = (st->permissions & platform::kOwnerWritePermission) == 0;
  const std::string last = tools::NameAndExtension(path);
  e.hidden = last.size() > 1 && last[0] == '.' && last != "..";
  e.system = st->kind != platform::FileKind::kFile && st->kind != platform::FileKind::kFolder;
  return e;
}

// The sound reader reports through a plain function: its last error lands here.
thread_local std::string* soundError = nullptr;

int KeepSoundError(const char* text, qel::ProgressKind kind) {
  if (kind == qel::ProgressKind::kError && soundError && text) *soundError = text;
  return 0;
}

// What the report says about a file that no reader could read: the reader's
// own error when one recognised the file and found it damaged, else that no
// reader knows it.
std::string ProblemOf(const FileFacts& facts, const std::string& graphicsError, const std::string& soundErrorText) {
  if (!facts.entry || facts.entry->directory || facts.graphics || facts.sound || facts.film) return {};
  // The graphics reader took it for sound (a WAVE file): the sound reader's word counts.
  if (facts.graphicsKind && !soundErrorText.empty()) return soundErrorText;
  if (!graphicsError.empty() && graphicsError.find(kNotGraphics) == std::string::npos) return graphicsError;
  return "Not a recognised graphics or sound file.";
}

}  // namespace

FileFacts GatherFacts(const std::string& given) {
  FileFacts facts;
  facts.name = given;
  std::string name = given;
  std::string graphicsError, soundErrorText, zantherDamage;
  bool zantherSignature = false;
  if (!given.empty()) {
    // True-colour mode: no palette is made just to look at the file.
    const qel::graphics::GFileProgress keepError = [&graphicsError](std::string_view text, qel::ProgressKind kind) {
      if (kind == qel::ProgressKind::kError) graphicsError = std::string(text);
      return false;
    };
    qel::graphics::GFilePtr g(qel::graphics::GFileOpen(given.c_str(), 0, nullptr, "Reading", keepError));
    if (g) {
      facts.graphicsKind = g->kindName;
      name = g->name;
      if (g->kind != kKindNoPicture) facts.graphics = FromReader(*g, zantherDamage);
    } else if (HasZantherSignature(tools::NativePath(given))) {
      // A Zanther file too damaged to give a frame is still a Zanther file,
      // never a sound file.
      zantherSignature = true;
      facts.graphicsKind = "Zanther";
      name = tools::NativePath(given);
      zantherDamage = UnreadableZantherProblem(name);
    }
  }
  if (!given.empty() && !zantherSignature && !(facts.graphics && facts.graphics->zanther)) {
    soundError = &soundErrorText;
    qel::sound::SFilePtr s(qel::sound::SFileOpen(name, qel::sound::SoundSettings{}, KeepSoundError));
    soundError = nullptr;
    if (s) {
      const qel::sound::SoundFormat format = qel::sound::SFileGetFormat(s.get());
      facts.sound = SoundFacts{qel::sound::SFileKindName(s.get()), format.rate, format.bits, format.channels};
      if (!facts.graphics) name = qel::sound::SFileResolvedName(s.get());
    }
  }
  // Films, and sound files only libavformat reads, get their container and streams.
  if (!given.empty() && ((facts.graphics && facts.graphics->kind == qel::graphics::kKindFilm) || (!facts.graphicsKind && facts.sound))) {
    qel::media::AvFileFacts film;
    if (qel::media::DescribeAvFile(tools::NativePath(name), film) &&
        (facts.graphics || film.container == facts.sound->kindName))
      facts.film = std::move(film);
  }
  facts.resolvedName = name;
  if (!name.empty()) facts.entry = LookUp(tools::NativePath(name));
  facts.problem = !zantherDamage.empty() ? zantherDamage : ProblemOf(facts, graphicsError, soundErrorText);
  return facts;
}

}  // namespace zthinfo
