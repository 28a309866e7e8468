// The cdaudio device's media: the title's audio disc as a folder of track
// files (track01.wav, track02.flac ...) or as a cue sheet with its files.
//
// Only the files around the playing position are held in memory: the file
// of the position and the one of the next track to be played. Prepare, on
// the interpreter's thread, loads them ahead and drops the others; should
// playing reach a file before it is loaded, it waits there.

#include <algorithm>
#include <map>

#include "platform/files.h"
#include "platform/pcm_output.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/mci/command.h"
#include "player/mci/cue_sheet.h"
#include "player/mci/media.h"
#include "player/mci/sound_file.h"
#include "player/title_view.h"

namespace zanth {
namespace {

// The highest track number accepted. TrackNumberOf stops adding digits once the number passes it,
// so long digit runs cannot overflow.
constexpr int kMostTracks = 99;

// Cue sheets give `raw`, while folder track files always use false. `facts` stays empty until
// ProbeFiles fills it.
struct DiscFile {
  std::string name;  // for the file layer
  bool raw = false;
  SoundFileFacts facts;
};

// `startInFile` and `frames` count the file's own sample frames. `discStart` is the sum of all
// earlier tracks' frames, since tracks are laid end to end.
struct DiscTrack {
  size_t file = 0;
  uint64_t startInFile = 0;  // frames
  uint64_t frames = 0;
  uint64_t discStart = 0;  // frames from the disc's start
};

// Examples: ("cd", "a.wav") and ("cd/", "a.wav") both give "cd/a.wav"; an empty folder gives
// "a.wav".
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// The folder's entries by lower-case name (of the title's view when it is
// confined).
std::map<std::string, std::string> FolderEntries(const std::string& folder) {
  // Keys are lower-case, so the map sorts and matches without regard to case. emplace keeps the
  // first of two names differing only in case.
  std::map<std::string, std::string> entries;
  const std::string path = FullPath(folder);
  if (Interp().view.Confined()) {
    std::vector<std::string> names;
    if (Interp().view.Files().List(path, names))
      for (const std::string& name : names) entries.emplace(MciLower(name), name);
    return entries;
  }
  platform::VisitFolder(path, [&entries](const char* entry) {
    const std::string name = entry;
    if (name != "." && name != "..") entries.emplace(MciLower(name), name);
    return true;
  });
  return entries;
}

// "track07.flac" -> 7; 0 for other names.
int TrackNumberOf(const std::string& lowerName) {
  if (lowerName.rfind("track", 0) != 0) return 0;
  size_t i = 5;
  int number = 0;
  while (i < lowerName.size() && lowerName[i] >= '0' && lowerName[i] <= '9' && number <= kMostTracks)
    number = number * 10 + (lowerName[i++] - '0');
  if (i == 5 || i >= lowerName.size() || lowerName[i] != '.' || lowerName.find('.', i + 1) != std::string::npos)
    return 0;
  if (lowerName.size() - i < 2) return 0;
  return number >= 1 && number <= kMostTracks ? number : 0;
}

class CdMedia final : public MciMedia {
 public:
  CdMedia(std::vector<DiscFile> files, std::vector<DiscTrack> tracks)
      : files_(std::move(files)), tracks_(std::move(tracks)), readers_(files_.size()) {
    // All files share the first one's rate, which ProbeFiles checks. Channels are the widest
    // file's count, kept between 1 and 2.
    rate_ = files_[tracks_[0].file].facts.sampleRate;
    channels_ = 1;
    for (const DiscFile& f : files_) channels_ = std::max(channels_, std::min(f.facts.channels, 2));
    length_ = tracks_.back().discStart + tracks_.back().frames;
  }

  uint32_t SampleRate() const override { return rate_; }
  int Channels() const override { return channels_; }
  uint64_t LengthFrames() const override { return length_; }
  std::vector<uint64_t> TrackStarts() const override {
    std::vector<uint64_t> starts;
    for (const DiscTrack& t : tracks_) starts.push_back(t.discStart);
    return starts;
  }
  std::string Product() const override { return "Zanther cdaudio device (disc folder)"; }

  void Seek(uint64_t frame) override {
    // Clearing readerFile_ forces a reader seek on the next Read.
    position_ = std::min(frame, length_);
    readerFile_ = SIZE_MAX;  // the next read seeks
  }

  bool Waiting() const override { return waiting_; }

  // Reads cross track boundaries, but each pass stops at the current track's end. For example,
  // with 1000-frame tracks, 900 frames into a track and 256 requested, a pass reads 100 and the
  // next pass moves to the following track. The result is short only at the disc's end or when a
  // file is not loaded; Waiting() then reports true.
  size_t Read(int16_t* out, size_t frames) override {
    size_t done = 0;
    waiting_ = false;
    while (done < frames && position_ < length_) {
      const DiscTrack& track = tracks_[TrackIndexAt(position_)];
      SoundFileReader* reader = readers_[track.file].get();
      if (!reader) {
        waiting_ = true;
        break;
      }
      const uint64_t inTrack = position_ - track.discStart;
      const uint64_t fileFrame = track.startInFile + inTrack;
      // Consecutive reads from the same file skip seeking.
      if (readerFile_ != track.file || readerFrame_ != fileFrame) {
        reader->Seek(fileFrame);
        readerFile_ = track.file;
        readerFrame_ = fileFrame;
      }
      const size_t want = static_cast<size_t>(std::min<uint64_t>(frames - done, track.frames - inTrack));
      size_t got = reader->Read(out + done * static_cast<size_t>(channels_), want, channels_);
      if (got < want) {
        // A file shorter than its table says: what is missing is silence.
        std::fill(out + (done + got) * static_cast<size_t>(channels_), out + (done + want) * static_cast<size_t>(channels_),
                  int16_t{0});
        got = want;
        // Forces a fresh seek after a short read, since the reader's own position no longer
        // matches readerFrame_.
        readerFile_ = SIZE_MAX;
      }
      readerFrame_ += got;
      position_ += got;
      done += got;
    }
    return done;
  }

  void Prepare(uint64_t position, uint64_t playTo, platform::PcmOutput* output) override {
    // Only the position's file, plus the next track's file if that track starts before playTo, are
    // kept. Every other loaded reader is dropped.
    std::vector<bool> needed(files_.size(), false);
    if (position < length_) {
      const size_t here = TrackIndexAt(position);
      needed[tracks_[here].file] = true;
      if (here + 1 < tracks_.size() && tracks_[here + 1].discStart < playTo) needed[tracks_[here + 1].file] = true;
    }
    for (size_t i = 0; i < files_.size(); ++i) {
      if (needed[i] && !readers_[i]) {
        // The slow load happens outside the output lock; only the pointer swap is made under it.
        std::unique_ptr<SoundFileReader> loaded = Load(files_[i]);
        platform::PcmOutputLock lock(output);
        readers_[i] = std::move(loaded);
      } else if (!needed[i] && readers_[i]) {
        // The dropped reader outlives the lock's scope, so it is destroyed after the lock is
        // released.
        std::unique_ptr<SoundFileReader> dropped;
        {
          platform::PcmOutputLock lock(output);
          dropped = std::move(readers_[i]);
          if (readerFile_ == i) readerFile_ = SIZE_MAX;
        }
      }
    }
  }

 private:
  // Returns the last track whose start is not after `frame`, so frames at or past the end map to
  // the last track.
  size_t TrackIndexAt(uint64_t frame) const {
    size_t index = 0;
    for (size_t i = 1; i < tracks_.size(); ++i)
      if (frame >= tracks_[i].discStart) index = i;
    return index;
  }

  // A file that could be read at open and cannot now plays as silence.
  static std::unique_ptr<SoundFileReader> Load(const DiscFile& file) {
    platform::ReadResult<std::vector<uint8_t>> bytes = ReadMciFile(file.name);
    platform::ReadResult<std::unique_ptr<SoundFileReader>> reader =
        SoundFileReader::Open(bytes ? bytes.take() : std::vector<uint8_t>(), file.raw);
    // An empty raw stream stands in: every read then fills with silence.
    if (!reader) reader = SoundFileReader::Open({}, true);
    return reader ? reader.take() : nullptr;
  }

  std::vector<DiscFile> files_;
  std::vector<DiscTrack> tracks_;
  std::vector<std::unique_ptr<SoundFileReader>> readers_;
  uint32_t rate_ = 44100;
  int channels_ = 2;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  size_t readerFile_ = SIZE_MAX;
  uint64_t readerFrame_ = 0;
  bool waiting_ = false;
};

// Files are probed in order. The first probe failure, or the first rate differing from the first
// file's, ends the probe with that status.
platform::ReadStatus ProbeFiles(std::vector<DiscFile>& files) {
  for (DiscFile& f : files) {
    platform::ReadResult<SoundFileFacts> facts = ProbeMciSoundFile(f.name, f.raw);
    if (!facts) return facts.status();
    f.facts = facts.value();
    if (f.facts.sampleRate != files[0].facts.sampleRate)
      return platform::ReadStatus::Unsupported("The disc's files differ in sample rate ('" + files[0].name + "' " +
                                               std::to_string(files[0].facts.sampleRate) + " Hz, '" + f.name +
                                               "' " + std::to_string(f.facts.sampleRate) + " Hz).");
  }
  return {};
}

// Tracks from a cue sheet.
platform::ReadStatus DiscFromCueSheet(const std::string& folder, const std::string& cueName,
                                      std::vector<DiscFile>& files, std::vector<DiscTrack>& tracks) {
  const platform::ReadResult<std::vector<uint8_t>> text = ReadMciFile(Join(folder, cueName));
  if (!text) return text.status();
  const platform::ReadResult<CueSheet> parsed =
      ParseCueSheet(std::string_view(reinterpret_cast<const char*>(text.value().data()), text.value().size()));
  if (!parsed)
    return platform::ReadStatus::Corrupt("The cue sheet '" + cueName + "' cannot be read: " +
                                         parsed.status().message() + ".");
  const CueSheet& sheet = parsed.value();
  for (const CueSheet::File& f : sheet.files) files.push_back({Join(folder, f.name), f.raw, {}});
  if (platform::ReadStatus probed = ProbeFiles(files); !probed) return probed;
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueSheet::Track& t = sheet.tracks[i];
    const DiscFile& file = files[t.file];
    // Cue positions count CD frames of 1/75 s. For example, 150 at 44100 Hz gives 88200 sample
    // frames.
    const uint64_t start = t.startDiscFrames * file.facts.sampleRate / 75;
    const bool nextInSameFile = i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == t.file;
    // A track ends where the next track starts when both are in the same file, otherwise at the
    // file's end, and never past the file's length.
    uint64_t end = nextInSameFile ? sheet.tracks[i + 1].startDiscFrames * file.facts.sampleRate / 75 : file.facts.frames;
    end = std::min(end, file.facts.frames);
    if (start >= end)
      return platform::ReadStatus::Corrupt("The cue sheet '" + cueName + "' puts track " + std::to_string(t.number) +
                                           " past the end of '" + sheet.files[t.file].name + "'.");
    // discStart is left 0 here; OpenCdMedia fills it.
    tracks.push_back({t.file, start, end - start, 0});
  }
  return {};
}

}  // namespace

platform::ReadResult<std::unique_ptr<MciMedia>> OpenCdMedia(const std::string& folder) {
  // An empty pointer without an error means there is no disc. Only unreadable or inconsistent
  // files produce an error status.
  if (folder.empty() || !IsFolder(FullPath(folder))) return std::unique_ptr<MciMedia>();
  const std::map<std::string, std::string> entries = FolderEntries(folder);
  std::vector<DiscFile> files;
  std::vector<DiscTrack> tracks;
  std::string cueName;
  // The first ".cue" in lower-case name order is used and takes precedence over trackNN files.
  for (const auto& [lower, name] : entries)
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".cue") == 0) {
      cueName = name;
      break;
    }
  if (!cueName.empty()) {
    if (platform::ReadStatus read = DiscFromCueSheet(folder, cueName, files, tracks); !read) return read;
  } else {
    // Track files numbered from 1 without a gap; of two files with one
    // number, the first by name counts.
    std::map<int, std::string> numbered;
    // Numbering stops at the first gap: track01, track02 and track04 give two tracks.
    for (const auto& [lower, name] : entries)
      if (const int n = TrackNumberOf(lower)) numbered.emplace(n, name);
    for (int n = 1; numbered.count(n); ++n) {
      files.push_back({Join(folder, numbered[n]), false, {}});
      tracks.push_back({files.size() - 1, 0, 0, 0});
    }
    if (files.empty()) return std::unique_ptr<MciMedia>();
    if (platform::ReadStatus probed = ProbeFiles(files); !probed) return probed;
    // Without a cue sheet, each file is one whole track.
    for (DiscTrack& t : tracks) t.frames = files[t.file].facts.frames;
  }
  uint64_t at = 0;
  // Tracks are placed end to end on the disc: track 2 starts at track 1's frame count.
  for (DiscTrack& t : tracks) {
    t.discStart = at;
    at += t.frames;
  }
  return std::unique_ptr<MciMedia>(std::make_unique<CdMedia>(std::move(files), std::move(tracks)));
}

}  // namespace zanth
