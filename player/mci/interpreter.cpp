/*
 * Carries out command strings on a set of open devices and returns each answer as text. SendString
 * parses the string and finds the command in kCommands. For commands on a device it looks up the
 * open device by alias, then calls the handler with an MciCall. Refusals come back as answers
 * starting with "Error: " rather than as failures. Handlers read their words with MciWords, and
 * most of them accept wait and notify. Devices live in MciOpenDevices, owned by the interpreter;
 * its Service passes upkeep to each open device.
 */
#include "player/mci/interpreter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/read_status.h"
#include "player/mci/command.h"
#include "player/mci/device.h"

namespace zanth {
namespace {

// Ordered as MciDeviceType, since TypeName indexes it by the enum's value.
constexpr std::array<std::string_view, 3> kDeviceTypes = {"waveaudio", "sequencer", "cdaudio"};

// Device types of the system that have no device here.
constexpr std::array<std::string_view, 12> kOtherDeviceTypes = {
    "avivideo", "mpegvideo", "digitalvideo", "animation", "overlay", "videodisc",
    "vcr",      "dat",       "scanner",      "mmmovie",   "other",   "qtwvideo"};

}  // namespace

// Open devices in the order they were opened, found by alias without regard to case.
struct MciOpenDevices {
  struct OpenDevice {
    // The number open answered with; it becomes free for reuse once the device is closed.
    int id;
    std::unique_ptr<MciDevice> device;
  };
  std::vector<OpenDevice> open;

  MciDevice* Find(std::string_view name) {
    for (OpenDevice& d : open)
      if (MciSameWord(d.device->Alias(), name)) return d.device.get();
    return nullptr;
  }
  // Closed newest first, as each was opened over the ones before.
  void CloseAll() {
    while (!open.empty()) open.pop_back();
  }
};

namespace {

using OpenDevice = MciOpenDevices::OpenDevice;

// What a command's handler works on: the command, the open devices and, for
// a command on a device, the open device it names.
struct MciCall {
  const MciCommand& c;
  MciOpenDevices& devices;
  MciDevice* device;  // null for open, close and sysinfo
  // Called on each step of a play wait; false ends the wait and stops the device.
  const MciWaitStep& waitStep;
};

std::string Error(const std::string& text) { return "Error: " + text; }

std::string_view TypeName(MciDeviceType type) { return kDeviceTypes[static_cast<size_t>(type)]; }

bool IsKnownType(std::string_view word) {
  for (std::string_view t : kDeviceTypes)
    if (MciSameWord(word, t)) return true;
  for (std::string_view t : kOtherDeviceTypes)
    if (MciSameWord(word, t)) return true;
  return false;
}

// Tells a type name that is not open, such as cdaudio before any open, apart from an unknown
// alias.
std::string NotOpen(const std::string& name) {
  if (IsKnownType(name)) return Error("The device '" + name + "' is not open.");
  return Error("No open device has the name '" + name + "'.");
}

std::string NoDisc() {
  return Error("There is no disc in the cdaudio device (ZANTH_CDAUDIO names no folder of track files).");
}

std::string NotUnderstood(std::string_view verb, const std::string& word) {
  return Error("The word '" + word + "' is not understood by the " + std::string(verb) + " command.");
}

// Takes "wait" and "notify" (accepted everywhere; there is no window message
// to post, so notify does nothing); true when "wait" was among them.
bool TakeWaitNotify(MciWords& w, bool* wait = nullptr) {
  // Loops so that wait and notify are taken in any order and any number of times; false means the
  // next word was neither.
  bool any = false;
  for (;;) {
    if (w.TakeKeywords({"wait"})) {
      if (wait) *wait = true;
      any = true;
    } else if (w.TakeKeywords({"notify"})) {
      any = true;
    } else {
      return any;
    }
  }
}

// The device type a file name's extension suggests; "" when none.
std::string TypeOfFile(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  // A dot before the last slash belongs to a folder, so C:\my.dir\theme has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  const std::string ext = MciLower(name.substr(dot + 1));
  for (std::string_view e : {"wav", "flac", "ogg", "oga", "opus", "aif", "aiff", "aifc", "au", "snd", "mp3", "voc", "w64", "caf"})
    if (ext == e) return "waveaudio";
  for (std::string_view e : {"mid", "midi", "rmi", "kar", "smf"})
    if (ext == e) return "sequencer";
  // Video types come back so that Open refuses them as unsupported instead of calling the file's
  // type unknown.
  if (ext == "avi") return "avivideo";
  for (std::string_view e : {"mpg", "mpeg", "mp4", "mov", "wmv", "asf", "m1v"})
    if (ext == e) return "mpegvideo";
  return "";
}

std::string PastEnd(const MciDevice& d, uint64_t frame) {
  const MciTimeBase& b = d.TimeBase();
  return Error("The position " + FormatMciPosition(frame, d.timeFormat, b) + " is past the end of the media (length " +
               FormatMciLength(b.length, d.timeFormat, b) + ").");
}

bool ReadPosition(MciDevice& d, const std::string& text, uint64_t& frame, std::string& answer) {
  // The text is read in the device's current time format. A position equal to the length is
  // allowed; one past it is refused.
  const platform::ReadResult<uint64_t> position = ParseMciPosition(text, d.timeFormat, d.TimeBase());
  if (!position) {
    answer = Error(position.status().message());
    return false;
  }
  frame = position.value();
  if (frame > d.Length()) {
    answer = PastEnd(d, frame);
    return false;
  }
  return true;
}

// What an open command asks for. The helpers below return the answer of a
// refused command, or "" to go on.
struct OpenRequest {
  std::string type;     // as given, then in lower case
  std::string alias;
  std::string element;  // the file (or "type!file")
  // Set by a 'type' word, so FindDeviceType leaves that type alone even when the element holds a
  // '!'.
  bool typeGiven = false;
};

std::string ReadOpenWords(const MciCommand& c, OpenRequest& r) {
  MciWords w(c.words);
  r.element = c.device;
  while (!w.AtEnd()) {
    // Words may come in any order; a later 'type' or 'alias' replaces an earlier one.
    if (w.TakeKeywords({"type"})) {
      if (w.AtEnd()) return Error("'type' needs a device type after it.");
      r.type = w.Take();
      r.typeGiven = true;
    } else if (w.TakeKeywords({"alias"})) {
      if (w.AtEnd()) return Error("'alias' needs a name after it.");
      r.alias = w.Take();
    } else if (w.TakeKeywords({"shareable"}) || TakeWaitNotify(w)) {
    } else if (w.TakeKeywords({"buffer"}) || w.TakeKeywords({"style"}) || w.TakeKeywords({"parent"})) {
      // Take returns "" at the end, so a trailing 'buffer' with no value is still accepted.
      w.Take();  // a setting of the system's windows or buffers: nothing to set here
    } else {
      return NotUnderstood("open", w.Peek());
    }
  }
  return {};
}

// Without 'type' the element tells the type: "type!file", a type's own name,
// or a file's extension.
std::string FindDeviceType(OpenRequest& r) {
  if (r.typeGiven) return {};
  const size_t bang = r.element.find('!');
  if (bang != std::string::npos) {
    // For example waveaudio!theme.wav splits into type waveaudio and element theme.wav.
    r.type = r.element.substr(0, bang);
    r.element = r.element.substr(bang + 1);
  } else if (IsKnownType(r.element)) {
    // For example, 'open cdaudio' has the type as its element and no file.
    r.type = r.element;
    r.element.clear();
  } else {
    r.type = TypeOfFile(r.element);
    if (r.type.empty()) return Error("No device type is known for the file '" + r.element + "'; name one with 'type'.");
  }
  return {};
}

// The media the device plays: the file, or for cdaudio the disc folder.
std::string OpenMedia(MciDeviceType kind, OpenRequest& r, std::unique_ptr<MciMedia>& media) {
  if (kind == MciDeviceType::kCdAudio) {
    // The element of "open d: type cdaudio" names a drive; the disc is the folder.
    const char* folder = std::getenv("ZANTH_CDAUDIO");
    // An unset variable is passed on as an empty folder name.
    platform::ReadResult<std::unique_ptr<MciMedia>> disc = OpenCdMedia(folder ? folder : "");
    if (!disc) return Error(disc.status().message());
    media = disc.take();
    // The drive name is dropped, so 'info x file' answers "" for cdaudio.
    r.element.clear();
    return {};
  }
  if (r.element.empty())
    return Error("The " + r.type + " device needs a file to play: open \"NAME\" type " + r.type + ".");
  platform::ReadResult<std::unique_ptr<MciMedia>> file =
      kind == MciDeviceType::kWaveAudio ? OpenWaveMedia(r.element) : OpenSequencerMedia(r.element);
  if (!file) return Error(file.status().message());
  media = file.take();
  return {};
}

std::string Open(MciCall& call) {
  const MciCommand& c = call.c;
  if (c.device.empty()) return Error("The open command needs a device name or a file name.");
  OpenRequest r;
  if (std::string refused = ReadOpenWords(c, r); !refused.empty()) return refused;
  // Checked before the type is found, so 'new' is refused whatever type is named.
  if (MciSameWord(r.element, "new")) return Error("Recording is not supported here; 'new' cannot be opened.");
  if (std::string refused = FindDeviceType(r); !refused.empty()) return refused;
  r.type = MciLower(r.type);
  // Without an alias, the device is known by the name it was opened with, as written.
  if (r.alias.empty()) r.alias = c.device;
  // Compared without case, so Music clashes with an open music.
  if (call.devices.Find(r.alias)) return Error("The name '" + r.alias + "' is already in use by an open device.");

  MciDeviceType kind;
  if (r.type == "waveaudio") kind = MciDeviceType::kWaveAudio;
  else if (r.type == "sequencer") kind = MciDeviceType::kSequencer;
  else if (r.type == "cdaudio") kind = MciDeviceType::kCdAudio;
  else return Error("The device type '" + r.type + "' is not supported here.");

  std::unique_ptr<MciMedia> media;
  // The media is opened before a number is given, so a failed open leaves the device list as it
  // was.
  if (std::string refused = OpenMedia(kind, r, media); !refused.empty()) return refused;
  // Device numbers are the lowest not in use, as the system gave them.
  std::vector<OpenDevice>& open = call.devices.open;
  // For example, with devices 1 and 3 open, the next one gets 2.
  int id = 1;
  while (std::any_of(open.begin(), open.end(), [id](const OpenDevice& d) { return d.id == id; })) ++id;
  open.push_back({id, std::make_unique<MciDevice>(kind, r.alias, r.element, std::move(media))});
  // The answer to a successful open is the device's number.
  return std::to_string(id);
}

std::string Close(MciCall& call) {
  const MciCommand& c = call.c;
  if (c.device.empty()) return Error("The close command needs a device name or 'all'.");
  MciWords w(c.words);
  TakeWaitNotify(w);
  if (!w.AtEnd()) return NotUnderstood("close", w.Peek());
  // 'close all' succeeds even with nothing open.
  if (MciSameWord(c.device, "all")) {
    call.devices.CloseAll();
    return "";
  }
  auto& open = call.devices.open;
  for (auto it = open.begin(); it != open.end(); ++it)
    if (MciSameWord(it->device->Alias(), c.device)) {
      // Erasing destroys the device, whose destructor stops its output.
      open.erase(it);
      return "";
    }
  return NotOpen(c.device);
}

std::string Play(MciCall& call) {
  MciDevice& d = *call.device;
  const MciWaitStep& waitStep = call.waitStep;
  MciWords w(call.c.words);
  std::string fromText, toText;
  bool wait = false;
  while (!w.AtEnd()) {
    if (w.TakeKeywords({"from"})) {
      if (w.AtEnd()) return Error("'from' needs a position after it.");
      fromText = w.Take();
    } else if (w.TakeKeywords({"to"})) {
      if (w.AtEnd()) return Error("'to' needs a position after it.");
      toText = w.Take();
    } else if (!TakeWaitNotify(w, &wait)) {
      return NotUnderstood("play", w.Peek());
    }
  }
  if (!d.HasMedia()) return NoDisc();
  std::string answer;
  // Without 'from', play starts at the current position; without 'to', it runs to the end.
  uint64_t from = d.Position(), to = d.Length();
  if (!fromText.empty() && !ReadPosition(d, fromText, from, answer)) return answer;
  if (!toText.empty() && !ReadPosition(d, toText, to, answer)) return answer;
  // For example, 'from 5000 to 2000' is refused rather than played backwards.
  if (from > to) {
    const MciTimeBase& b = d.TimeBase();
    return Error("The play range ends (" + FormatMciPosition(to, d.timeFormat, b) + ") before it starts (" +
                 FormatMciPosition(from, d.timeFormat, b) + ").");
  }
  // Without 'from', a playing or paused device goes on without a break; with 'from', it always
  // restarts at that position.
  if (fromText.empty()) d.PlayOn(to);
  else d.Play(from, to);
  if (!wait) return "";
  // A sound device that stops taking sound (gone, or hung) must not hold
  // the script for ever: a position that stands still for seconds ends the wait.
  constexpr auto kStalled = std::chrono::seconds(3);
  uint64_t lastPosition = d.Position();
  auto lastMove = std::chrono::steady_clock::now();
  while (d.Mode() == MciMode::kPlaying) {
    // False from waitStep gives up the wait: the device is stopped and the answer is empty.
    if (!waitStep()) {
      d.Stop();
      return "";
    }
    // Service is called on each step, so the media keeps loading while the command holds the
    // thread.
    d.Service();
    const auto now = std::chrono::steady_clock::now();
    if (d.Position() != lastPosition) {
      lastPosition = d.Position();
      lastMove = now;
    } else if (now - lastMove > kStalled) {
      d.Stop();
      return Error("The sound device stopped taking sound; playing has been stopped.");
    }
  }
  // What the device still holds is heard before the command returns.
  const auto heard = std::chrono::steady_clock::now() + std::chrono::milliseconds(d.LatencyMs());
  // This tail ends early too when waitStep returns false.
  while (std::chrono::steady_clock::now() < heard && waitStep()) {
  }
  return "";
}

// stop, pause and resume: a command without words of its own.
std::string Simple(MciCall& call, void (MciDevice::*action)()) {
  MciWords w(call.c.words);
  TakeWaitNotify(w);
  if (!w.AtEnd()) return NotUnderstood(call.c.verb, w.Peek());
  // Words are checked before media, so a wrong word is reported even without a disc.
  if (!call.device->HasMedia()) return NoDisc();
  (call.device->*action)();
  return "";
}

std::string Stop(MciCall& call) { return Simple(call, &MciDevice::Stop); }
std::string Pause(MciCall& call) { return Simple(call, &MciDevice::Pause); }
std::string Resume(MciCall& call) { return Simple(call, &MciDevice::Resume); }

std::string Seek(MciCall& call) {
  MciDevice& d = *call.device;
  MciWords w(call.c.words);
  uint64_t frame = 0;
  std::string answer;
  // 'to start' and 'to end' are tried before a plain 'to'; each failed try leaves the cursor in
  // place.
  if (w.TakeKeywords({"to", "start"})) {
    frame = 0;
  } else if (w.TakeKeywords({"to", "end"})) {
    frame = d.Length();
  } else if (w.TakeKeywords({"to"}) && !w.AtEnd()) {
    // Checked before reading the position, since a device without media has no time base to read
    // it in.
    if (!d.HasMedia()) return NoDisc();
    if (!ReadPosition(d, w.Take(), frame, answer)) return answer;
  } else {
    return Error("The seek command needs 'to start', 'to end' or 'to' and a position.");
  }
  TakeWaitNotify(w);
  if (!w.AtEnd()) return NotUnderstood("seek", w.Peek());
  if (!d.HasMedia()) return NoDisc();
  d.Seek(frame);
  return "";
}

bool ReadTrackNumber(MciWords& w, const MciDevice& d, int& track, std::string& answer) {
  const std::string text = w.Take();
  // At most three digits, so atoi cannot overflow; 001 reads as track 1.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
    answer = Error("'track' needs a track number after it.");
    return false;
  }
  track = std::atoi(text.c_str());
  const size_t tracks = d.TimeBase().trackStarts.size();
  if (track < 1 || static_cast<size_t>(track) > tracks) {
    answer = Error("There is no track " + text + " (the media has " + std::to_string(tracks) + ").");
    return false;
  }
  return true;
}

std::string Status(MciCall& call) {
  MciDevice& d = *call.device;
  MciWords w(call.c.words);
  const MciTimeBase& b = d.TimeBase();
  std::string answer;
  // The items that read the time base refuse a device without media.
  auto needsMedia = [&]() { return !d.HasMedia(); };
  if (w.TakeKeywords({"mode"})) {
    switch (d.Mode()) {
      case MciMode::kNotReady: answer = "not ready"; break;
      case MciMode::kPlaying: answer = "playing"; break;
      case MciMode::kPaused: answer = "paused"; break;
      case MciMode::kStopped: answer = "stopped"; break;
    }
  } else if (w.TakeKeywords({"length"})) {
    if (needsMedia()) return NoDisc();
    if (w.TakeKeywords({"track"})) {
      int track = 0;
      if (!ReadTrackNumber(w, d, track, answer)) return answer;
      answer = FormatMciLength(MciTrackLength(b, track), d.timeFormat, b);
    } else {
      answer = FormatMciLength(b.length, d.timeFormat, b);
    }
  } else if (w.TakeKeywords({"position"})) {
    if (needsMedia()) return NoDisc();
    if (w.TakeKeywords({"track"})) {
      int track = 0;
      if (!ReadTrackNumber(w, d, track, answer)) return answer;
      // Track N starts at trackStarts[N-1]; ReadTrackNumber has already kept N within the count.
      answer = FormatMciPosition(b.trackStarts[static_cast<size_t>(track) - 1], d.timeFormat, b);
    } else {
      answer = FormatMciPosition(d.Position(), d.timeFormat, b);
    }
  } else if (w.TakeKeywords({"start", "position"})) {
    if (needsMedia()) return NoDisc();
    answer = FormatMciPosition(0, d.timeFormat, b);
  } else if (w.TakeKeywords({"number", "of", "tracks"})) {
    if (needsMedia()) return NoDisc();
    answer = std::to_string(b.trackStarts.size());
  } else if (w.TakeKeywords({"current", "track"})) {
    if (needsMedia()) return NoDisc();
    answer = std::to_string(MciTrackAt(b, d.Position()));
  } else if (w.TakeKeywords({"ready"})) {
    // 'ready' and 'media present' give the same answer here.
    answer = d.HasMedia() ? "true" : "false";
  } else if (w.TakeKeywords({"media", "present"})) {
    answer = d.HasMedia() ? "true" : "false";
  } else if (w.TakeKeywords({"time", "format"})) {
    answer = std::string(MciTimeFormatName(d.timeFormat));
  } else if (w.AtEnd()) {
    return Error("The status command needs an item (mode, length, position ...).");
  } else {
    // Rest names the whole unknown item, so 'status volume level' reports 'volume level'.
    return Error("The status command does not know the item '" + w.Rest() + "'.");
  }
  TakeWaitNotify(w);
  if (!w.AtEnd()) return NotUnderstood("status", w.Peek());
  return answer;
}

// Milliseconds suit every type; samples and bytes suit only waveaudio; frames, msf and tmsf suit
// only cdaudio, which leaves sequencer with milliseconds alone.
bool TimeFormatFits(MciDeviceType type, MciTimeFormat format) {
  switch (format) {
    case MciTimeFormat::kMilliseconds: return true;
    case MciTimeFormat::kSamples:
    case MciTimeFormat::kBytes: return type == MciDeviceType::kWaveAudio;
    case MciTimeFormat::kFrames:
    case MciTimeFormat::kMsf:
    case MciTimeFormat::kTmsf: return type == MciDeviceType::kCdAudio;
  }
  return false;
}

std::string Set(MciCall& call) {
  MciDevice& d = *call.device;
  MciWords w(call.c.words);
  bool any = false;
  while (!w.AtEnd()) {
    if (w.TakeKeywords({"time", "format"})) {
      // Take returns "" at the end, which the next check refuses.
      const std::string word = w.Take();
      MciTimeFormat format;
      if (word.empty()) return Error("'time format' needs a format after it.");
      if (!ParseMciTimeFormat(word, format)) return Error("'" + word + "' is not a time format.");
      if (!TimeFormatFits(d.Type(), format))
        return Error("The " + std::string(TypeName(d.Type())) + " device does not measure time in " +
                     std::string(MciTimeFormatName(format)) + ".");
      // Settings take effect as they are read, so a bad word later in the same command leaves an
      // earlier format set.
      d.timeFormat = format;
    } else if (w.TakeKeywords({"door", "open"}) || w.TakeKeywords({"door", "closed"})) {
      // The disc is a folder: there is no door to move.
    } else if (w.TakeKeywords({"audio", "all", "on"}) || w.TakeKeywords({"audio", "all", "off"})) {
      // Accepted for old scripts; the sound is always on.
    } else if (!TakeWaitNotify(w)) {
      return NotUnderstood("set", w.Peek());
    }
    // A lone wait or notify counts as a setting, so 'set x wait' is not refused as empty.
    any = true;
  }
  if (!any) return Error("The set command needs a setting (time format ...).");
  return "";
}

std::string Info(MciCall& call) {
  MciDevice& d = *call.device;
  MciWords w(call.c.words);
  std::string answer;
  if (w.TakeKeywords({"file"})) {
    answer = d.File();
  } else {
    // 'product' is optional: 'info x' alone answers the product.
    w.TakeKeywords({"product"});
    answer = d.HasMedia() ? d.Media()->Product() : "Zanther cdaudio device (disc folder)";
  }
  TakeWaitNotify(w);
  if (!w.AtEnd()) return NotUnderstood("info", w.Peek());
  return answer;
}

std::string Capability(MciCall& call) {
  MciDevice& d = *call.device;
  MciWords w(call.c.words);
  // Only cdaudio reports that it does not use files.
  const bool usesFiles = d.Type() != MciDeviceType::kCdAudio;
  std::string answer;
  if (w.TakeKeywords({"can", "play"}) || w.TakeKeywords({"has", "audio"})) answer = "true";
  else if (w.TakeKeywords({"device", "type"})) answer = std::string(TypeName(d.Type()));
  else if (w.TakeKeywords({"uses", "files"}) || w.TakeKeywords({"compound", "device"})) answer = usesFiles ? "true" : "false";
  else if (w.TakeKeywords({"can", "record"}) || w.TakeKeywords({"can", "save"}) || w.TakeKeywords({"can", "eject"}) ||
           w.TakeKeywords({"has", "video"}) || w.TakeKeywords({"can", "reverse"}))
    answer = "false";
  else if (w.AtEnd()) return Error("The capability command needs an item (can play, has audio, device type ...).");
  else return Error("The capability command does not know the item '" + w.Rest() + "'.");
  TakeWaitNotify(w);
  if (!w.AtEnd()) return NotUnderstood("capability", w.Peek());
  return answer;
}

// "sysinfo all quantity [open]", "sysinfo all name N [open]",
// "sysinfo waveaudio quantity [open]", "sysinfo cdaudio installname".
std::string SysInfo(MciCall& call) {
  const MciCommand& c = call.c;
  if (c.device.empty()) return Error("The sysinfo command needs 'all' or a device type.");
  // 'all' is matched without case, like the type names.
  const bool all = MciSameWord(c.device, "all");
  if (!all && !IsKnownType(c.device)) return Error("The device type '" + c.device + "' is not known.");
  std::vector<std::string> names;
  MciWords w(c.words);
  enum { kQuantity, kName, kInstallName } item;
  int index = 0;
  if (w.TakeKeywords({"quantity"})) {
    item = kQuantity;
  } else if (w.TakeKeywords({"name"})) {
    item = kName;
    const std::string n = w.Take();
    if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos)
      return Error("'name' needs a device number after it.");
    index = std::atoi(n.c_str());
  } else if (w.TakeKeywords({"installname"})) {
    item = kInstallName;
  } else if (w.AtEnd()) {
    return Error("The sysinfo command needs an item (quantity, name N, installname).");
  } else {
    return Error("The sysinfo command does not know the item '" + w.Rest() + "'.");
  }
  // With 'open', the list holds the aliases of open devices, filtered by type unless the command
  // named 'all'; without it, the list holds the supported type names.
  const bool open = w.TakeKeywords({"open"});
  TakeWaitNotify(w);
  if (!w.AtEnd()) return NotUnderstood("sysinfo", w.Peek());
  // installname answers the type as given, in lower case.
  if (item == kInstallName) return all ? Error("'installname' needs a device type, not 'all'.") : MciLower(c.device);
  if (open) {
    for (const OpenDevice& d : call.devices.open)
      if (all || MciSameWord(TypeName(d.device->Type()), c.device)) names.push_back(d.device->Alias());
  } else {
    // Only supported types are listed, so 'sysinfo avivideo quantity' answers 0.
    for (std::string_view t : kDeviceTypes)
      if (all || MciSameWord(t, c.device)) names.emplace_back(t);
  }
  // For example, 'sysinfo all quantity' counts the three supported types and answers 3.
  if (item == kQuantity) return std::to_string(names.size());
  // Numbers count from 1, in order of opening or in the order of kDeviceTypes.
  if (index < 1 || static_cast<size_t>(index) > names.size())
    return Error("There is no device number " + std::to_string(index) + " (there are " + std::to_string(names.size()) +
                 ").");
  return names[static_cast<size_t>(index) - 1];
}

// Every command name of the system, with its handler; the system's commands
// that no device here carries out have none.
struct MciCommandEntry {
  std::string_view name;
  bool onOpenDevice;  // the word after the command names an open device
  std::string (*run)(MciCall&);
};

// A null handler marks a known command that is refused as unsupported, which is a different error
// from an unknown word.
constexpr MciCommandEntry kCommands[] = {
    {"open", false, Open},        {"close", false, Close},          {"sysinfo", false, SysInfo},
    {"play", true, Play},         {"stop", true, Stop},             {"pause", true, Pause},
    {"resume", true, Resume},     {"seek", true, Seek},             {"status", true, Status},
    {"set", true, Set},           {"info", true, Info},             {"capability", true, Capability},
    {"record", false, nullptr},   {"save", false, nullptr},         {"load", false, nullptr},
    {"cue", false, nullptr},      {"delete", false, nullptr},       {"cut", false, nullptr},
    {"copy", false, nullptr},     {"paste", false, nullptr},        {"window", false, nullptr},
    {"where", false, nullptr},    {"put", false, nullptr},          {"freeze", false, nullptr},
    {"unfreeze", false, nullptr}, {"update", false, nullptr},       {"realize", false, nullptr},
    {"step", false, nullptr},     {"spin", false, nullptr},         {"signal", false, nullptr},
    {"setaudio", false, nullptr}, {"setvideo", false, nullptr},     {"configure", false, nullptr},
    {"escape", false, nullptr},   {"break", false, nullptr},        {"list", false, nullptr},
};

// The entry of a command (its name in lower case); null when the word names none.
const MciCommandEntry* FindCommand(std::string_view verb) {
  // The verb is already lower case from ParseMciCommand, so a plain comparison matches.
  for (const MciCommandEntry& e : kCommands)
    if (e.name == verb) return &e;
  return nullptr;
}

}  // namespace

MciInterpreter::MciInterpreter() : devices_(std::make_unique<MciOpenDevices>()) {}
// Closing on destruction stops every device's output before the list goes away.
MciInterpreter::~MciInterpreter() { CloseAll(); }
MciInterpreter::MciInterpreter(MciInterpreter&&) noexcept = default;
// The devices held before are closed first, then other's list is taken. Other is left with none,
// which Service, CloseAll and OpenDeviceCount check for.
MciInterpreter& MciInterpreter::operator=(MciInterpreter&& other) noexcept {
  if (this != &other) {
    CloseAll();
    devices_ = std::move(other.devices_);
  }
  return *this;
}

std::string MciInterpreter::SendString(std::string_view text, const MciWaitStep& waitStep) {
  platform::ReadResult<MciCommand> parsed = ParseMciCommand(text);
  if (!parsed) return Error(parsed.status().message());
  const MciCommand& c = parsed.value();
  const MciCommandEntry* command = FindCommand(c.verb);
  // An unknown word and a known command without a handler get different errors.
  if (!command) return Error("'" + c.verb + "' is not a multimedia command.");
  if (!command->run) return Error("The " + c.verb + " command is not supported here.");
  MciCall call{c, *devices_, nullptr, waitStep};
  if (command->onOpenDevice) {
    // Only device commands need the name to be an open device; open, close and sysinfo read it
    // themselves.
    if (c.device.empty()) return Error("The " + c.verb + " command needs a device name.");
    call.device = devices_->Find(c.device);
    if (!call.device) return NotOpen(c.device);
  }
  return command->run(call);
}

void MciInterpreter::Service() {
  if (!devices_) return;  // moved from
  for (OpenDevice& d : devices_->open) d.device->Service();
}

void MciInterpreter::CloseAll() {
  if (devices_) devices_->CloseAll();
}

int MciInterpreter::OpenDeviceCount() const { return devices_ ? static_cast<int>(devices_->open.size()) : 0; }

}  // namespace zanth
