// The sequencer device's media: a MIDI tune rendered by FluidSynth with a
// General MIDI SoundFont, from the file's bytes in memory.

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/debug_output.h"
#include "player/file_paths.h"
#include "player/mci/media.h"
#include "player/mci/midi_file.h"
#include "player/mci/sound_file.h"

namespace zanth {
namespace {

constexpr uint32_t kRate = 44100;

// Where the SoundFont is looked for when ZANTH_SOUNDFONT names none: the
// system's default General MIDI font, then the small one Debian ships, then
// the larger one.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// FluidSynth's messages go to the debug output, not the terminal.
void QuietLog(int level, const char* message, void*) {
  if (level <= FLUID_WARN) platform::DebugOutput(std::string("FluidSynth: ") + message + "\r\n");
}

void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, &QuietLog, nullptr);
  });
}

std::string FindSoundFont() {
  if (const char* named = std::getenv("ZANTH_SOUNDFONT"); named && *named) return named;
  for (const char* path : kSoundFonts)
    if (PathExists(path)) return path;
  return "";
}

// A RIFF MIDI file (.rmi) holds a Standard MIDI File in its "data" chunk;
// the tune is that chunk. Other bytes are left as they are.
void UnwrapRiffMidi(std::vector<uint8_t>& bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "RMID", 4) != 0)
    return;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint32_t size = uint32_t{bytes[at + 4]} | uint32_t{bytes[at + 5]} << 8 | uint32_t{bytes[at + 6]} << 16 |
                          uint32_t{bytes[at + 7]} << 24;
    const size_t body = at + 8;
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      const size_t end = body + std::min<size_t>(size, bytes.size() - body);
      bytes = std::vector<uint8_t>(bytes.begin() + static_cast<long>(body), bytes.begin() + static_cast<long>(end));
      return;
    }
    if (size > bytes.size() - body) return;
    at = body + size + (size & 1);
  }
}

struct SettingsDeleter {
  void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
  void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerDeleter {
  void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

class SequencerMedia final : public MciMedia {
 public:
  SequencerMedia(std::vector<uint8_t> tune, const MidiTiming& timing) : tune_(std::move(tune)), timing_(timing) {
    length_ = static_cast<uint64_t>(timing_.lengthMs * kRate / 1000.0);
  }

  // The synthesizer with its SoundFont, at the tune's start; the reason it
  // cannot play as a failure.
  platform::ReadStatus Start() {
    settings_.reset(new_fluid_settings());
    if (!settings_) return platform::ReadStatus::Unsupported("the synthesizer cannot start");
    fluid_settings_setnum(settings_.get(), "synth.sample-rate", kRate);
    fluid_settings_setint(settings_.get(), "synth.cpu-cores", 1);
    // FluidSynth's own default (0.2) is far quieter than the sound files
    // beside it; 0.4 leaves room for a full orchestra without clipping.
    fluid_settings_setnum(settings_.get(), "synth.gain", 0.4);
    // The player's clock is the synthesizer's own output, so the tune keeps
    // time with the sound exactly and stands still while nothing is rendered.
    fluid_settings_setstr(settings_.get(), "player.timing-source", "sample");
    synth_.reset(new_fluid_synth(settings_.get()));
    if (!synth_) return platform::ReadStatus::Unsupported("the synthesizer cannot start");
    const std::string font = FindSoundFont();
    if (font.empty())
      return platform::ReadStatus::Unsupported(
          "no SoundFont was found (install timgm6mb-soundfont or name one with ZANTH_SOUNDFONT)");
    if (fluid_synth_sfload(synth_.get(), font.c_str(), 1) == FLUID_FAILED)
      return platform::ReadStatus::Unsupported("the SoundFont '" + font + "' cannot be loaded");
    font_ = font;
    return Restart(0);
  }

  uint32_t SampleRate() const override { return kRate; }
  int Channels() const override { return 2; }
  uint64_t LengthFrames() const override { return length_; }
  std::string Product() const override { return "Zanther sequencer device (FluidSynth)"; }

  void Seek(uint64_t frame) override {
    // A tune that could not be read again plays nothing (Read gives no frames).
    (void)Restart(std::min(frame, length_));
  }

  size_t Read(int16_t* out, size_t frames) override {
    if (!player_) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, length_ - std::min(position_, length_)));
    if (n == 0) return 0;
    fluid_synth_write_s16(synth_.get(), static_cast<int>(n), out, 0, 2, out, 1, 2);
    position_ += n;
    sounded_ = true;
    return n;
  }

 private:
  // A fresh player at `frame`: sounding notes are cut, and the events before
  // the position (programs, controllers, tempo) are applied without their notes.
  platform::ReadStatus Restart(uint64_t frame) {
    player_.reset();
    fluid_synth_all_sounds_off(synth_.get(), -1);
    fluid_synth_system_reset(synth_.get());
    if (sounded_) {
      // The reverb and chorus still hold the tail of what sounded; half a
      // second of silence run through them empties them, so that nothing
      // of the old place is heard at the new one.
      std::vector<int16_t> flush(2 * kRate / 2);
      fluid_synth_write_s16(synth_.get(), static_cast<int>(kRate / 2), flush.data(), 0, 2, flush.data(), 1, 2);
      sounded_ = false;
    }
    player_.reset(new_fluid_player(synth_.get()));
    if (!player_ || fluid_player_add_mem(player_.get(), tune_.data(), tune_.size()) != FLUID_OK) {
      player_.reset();
      return platform::ReadStatus::Corrupt("the synthesizer cannot read the tune");
    }
    const uint64_t tick = timing_.TickAt(double(frame) * 1000.0 / kRate);
    if (tick > 0) fluid_player_seek(player_.get(), static_cast<int>(std::min<uint64_t>(tick, INT32_MAX)));
    fluid_player_play(player_.get());
    position_ = frame;
    return {};
  }

  std::vector<uint8_t> tune_;
  MidiTiming timing_;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  bool sounded_ = false;  // rendered since the last restart
  std::string font_;
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
  std::unique_ptr<fluid_player_t, PlayerDeleter> player_;
};

}  // namespace

platform::ReadResult<std::unique_ptr<MciMedia>> OpenSequencerMedia(const std::string& name) {
  QuietFluidSynth();
  platform::ReadResult<std::vector<uint8_t>> read = ReadMciFile(name);
  if (!read) return read.status();
  std::vector<uint8_t> bytes = read.take();
  UnwrapRiffMidi(bytes);
  const platform::ReadResult<MidiTiming> timing = ReadMidiTiming(bytes.data(), bytes.size());
  if (!timing)
    return platform::ReadStatus::Corrupt("The file '" + name + "' is not a MIDI file the sequencer can play (" +
                                        timing.status().message() + ").");
  auto media = std::make_unique<SequencerMedia>(std::move(bytes), timing.value());
  if (platform::ReadStatus started = media->Start(); !started)
    return platform::ReadStatus::Unsupported("The sequencer cannot play '" + name + "': " + started.message() + ".");
  return std::unique_ptr<MciMedia>(std::move(media));
}

}  // namespace zanth
