#pragma once
// The multimedia command interpreter behind MCISENDSTRING: command strings
// as old scripts sent them to the system ("open C:\MUSIC\THEME.MID type
// sequencer alias music", "play music from 0 wait", "status cdaudio mode")
// run on our own devices:
//   waveaudio  sound files (WAV, FLAC, Ogg and the others libsndfile reads)
//   sequencer  MIDI files, rendered by FluidSynth with a General MIDI SoundFont
//   cdaudio    the title's disc: the track files in the folder ZANTH_CDAUDIO names
// Files are read through the script's file layer. The answer is the text
// the command returns ("" for most commands, the device's number for open),
// or "Error: " and the reason.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zanth {

// Called over and over while "play ... wait" waits (keeping the window
// alive); returning false ends the wait and stops the device.
using MciWaitStep = std::function<bool()>;

struct MciOpenDevices;

// The player's open devices and the commands that work on them. The player
// owns one (the interpreter's `mci`); a test or a fuzz target may make its
// own. Destroying it closes every device it holds.
class MciInterpreter {
 public:
  MciInterpreter();
  ~MciInterpreter();
  MciInterpreter(MciInterpreter&&) noexcept;
  MciInterpreter& operator=(MciInterpreter&&) noexcept;

  // Runs one command string and returns its answer.
  std::string SendString(std::string_view command, const MciWaitStep& waitStep);

  // Upkeep of the open devices; called between commands and inside waits.
  void Service();

  // Closes every open device (program end, script errors); their sound stops.
  void CloseAll();

  // The number of open devices.
  int OpenDeviceCount() const;

 private:
  std::unique_ptr<MciOpenDevices> devices_;
};

}  // namespace zanth
