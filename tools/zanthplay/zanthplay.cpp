#include "tools/zanthplay/zanthplay.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "decoder/zanth_seek.h"
#include "display/snapshot.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/time.h"
#include "platform/window.h"

namespace zanthplay {
namespace {

enum class Action { kQuit, kPause, kFullScreen, kLoop, kBack, kForward };

// What the keys asked for, in order; a quit stays until the end.
struct Requests {
  std::deque<Action> actions;
  bool quit = false;
  bool redraw = false;  // the window was uncovered or resized (full screen and back)
};

void OnEvent(const platform::Event& e, void* context) {
  auto& r = *static_cast<Requests*>(context);
  switch (e.kind) {
    case platform::EventKind::kQuit:
    case platform::EventKind::kWindowClose:
      r.actions.push_back(Action::kQuit);
      return;
    case platform::EventKind::kExposed:
      r.redraw = true;
      return;
    case platform::EventKind::kKeyDown:
      switch (e.virtualKey) {
        case 0x1B: case 'Q': r.actions.push_back(Action::kQuit); break;
        case ' ': r.actions.push_back(Action::kPause); break;
        case 'F': r.actions.push_back(Action::kFullScreen); break;
        case 'L': r.actions.push_back(Action::kLoop); break;
        case 0x25: r.actions.push_back(Action::kBack); break;
        case 0x27: r.actions.push_back(Action::kForward); break;
        default: break;
      }
      return;
    default:
      return;
  }
}

class FilePlayer {
 public:
  FilePlayer(Zanth* z, std::unique_ptr<platform::Window> window, const Options& o, Summary& s, std::string name,
             std::string snapshotPath)
      : z_(z), window_(std::move(window)), options_(o), loop_(o.loop), summary_(s),
        picture_(size_t{z->header.width} * z->header.height, 0), name_(std::move(name)),
        snapshotPath_(std::move(snapshotPath)) {
    ZanthSetOutput(z_, 0, 0, z->header.width, z->header.height, picture_.data(), 0);
    NoteDamage();
  }

  // Plays to the end (or until quit); true when the user asked to quit.
  bool Play(Requests& r) {
    for (;;) {
      platform::PumpEvents();
      if (Handle(r)) return true;
      if (paused_) {
        // Idle: the index pass gets the time, and sleeps once it is done.
        if (ZanthIndexStep(z_, 5)) platform::SleepMs(5);
        continue;
      }
      ShowFrame();
      if (AtLastFrame() && !loop_) {
        // The last frame stays for its time and its sound plays to the end
        // before the file closes.
        WaitUntilDue(r);
        return Handle(r);
      }
      ZanthAdvance(z_);
      WaitUntilDue(r);
    }
  }

 private:
  // Waits for the prepared frame's time (its sound played, or its period by
  // the clock); a key or click ends the wait early.
  void WaitUntilDue(Requests& r) {
    if (options_.fast) return;
    while (ZanthNotYetDue(z_)) {
      platform::PumpEvents();
      Redraw(r);
      if (!r.actions.empty()) break;
      // The wait goes to the index pass a little at a time, so that exact
      // seeks are quick later; once it is done the wait sleeps.
      if (ZanthIndexStep(z_, 2)) platform::SleepMs(1);
    }
  }

  bool AtLastFrame() const { return z_->currentFrame + 1 == z_->header.frameCount; }

  uint32_t FramesPerSecond() const {
    const int32_t rate = z_->header.frameRate;
    const int64_t period = rate > 0 ? int64_t(rate) * 100 : -int64_t(rate);  // 10-us units
    return period > 0 ? uint32_t(std::max<int64_t>(1, 100000 / period)) : 1;
  }

  // Carries out the waiting requests in order; true on quit.
  bool Handle(Requests& r) {
    Redraw(r);
    while (!r.actions.empty()) {
      const Action a = r.actions.front();
      r.actions.pop_front();
      switch (a) {
        case Action::kQuit: r.quit = true; return true;
        case Action::kFullScreen: window_->SetFullScreen(!window_->fullScreen()); break;
        case Action::kLoop: loop_ = !loop_; break;
        case Action::kPause: TogglePause(); break;
        case Action::kBack: Step(-1); break;
        case Action::kForward: Step(1); break;
      }
    }
    return false;
  }

  void Redraw(Requests& r) {
    if (!r.redraw) return;
    r.redraw = false;
    window_->Present(true);
  }

  // Pausing stops the sound; going on puts the sound and the picture back
  // exactly where in-order play has them at the frame after the one shown.
  void TogglePause() {
    paused_ = !paused_;
    if (paused_) {
      ZanthSoundEnable(z_, 0);
      return;
    }
    ZanthSoundEnable(z_, 1);
    (void)ZanthSeekExact(z_, z_->currentFrame);
  }

  // Paused: shows the frame before or after the one shown. Playing: seeks a
  // second back or on. Both show exactly what in-order play shows there.
  void Step(int step) {
    const int64_t last = int64_t(z_->header.frameCount) - 1;
    if (paused_) {
      // Before any picture, the first step forward shows frame 0.
      const int64_t shown = anyShown_ ? int64_t(shownFrame_) : -1;
      const int64_t target = std::clamp<int64_t>(shown + step, 0, last);
      // The frame after the one shown is prepared already, in order.
      if (target != int64_t(z_->currentFrame)) (void)ZanthSeekExact(z_, uint32_t(target));
      ShowFrame();
      if (target < last || loop_) ZanthAdvance(z_);
      return;
    }
    const int64_t target = int64_t(z_->currentFrame) + step * int64_t(FramesPerSecond());
    (void)ZanthSeekExact(z_, uint32_t(std::clamp<int64_t>(target, 0, last)));
  }

  // Decodes the prepared frame and shows it. Every frame's video is decoded
  // (the file is opened so), so a late frame only skips the showing: its
  // changes still reach the window's surface, to be shown with the next.
  void ShowFrame() {
    const uint64_t start = platform::PerformanceCounter();
    const uint32_t frame = z_->currentFrame;
    const bool late = ZanthDecodeFrame(z_) != 0;
    NoteDamage();
    const platform::Rect whole{0, 0, int32_t(z_->header.width), int32_t(z_->header.height)};
    if (z_->paletteChanged) {
      for (int i = 0; i < 256; ++i)
        palette_[i] = uint32_t(z_->palette[i][0]) << 16 | uint32_t(z_->palette[i][1]) << 8 | z_->palette[i][2];
      window_->Update(picture_.data(), ptrdiff_t(z_->header.width), palette_, &whole, 1);
    } else {
      rects_.clear();
      while (ZanthNextDirtyRect(z_, 0))
        rects_.push_back({int32_t(z_->dirtyLeft), int32_t(z_->dirtyTop), int32_t(z_->dirtyWidth),
                          int32_t(z_->dirtyHeight)});
      window_->Update(picture_.data(), ptrdiff_t(z_->header.width), palette_, rects_.data(), rects_.size());
    }
    if (late && !paused_) {
      ++summary_.framesDropped;
      return;
    }
    const double ms = double(platform::PerformanceCounter() - start) * 1000.0 / double(platform::PerformanceFrequency());
    window_->Present();
    if (!snapshotPath_.empty()) {
      shownPicture_ = picture_;
      std::copy(std::begin(palette_), std::end(palette_), shownPalette_);
    }
    shownFrame_ = frame;
    anyShown_ = true;
    ++summary_.framesShown;
    totalMs_ += ms;
    summary_.worstDecodeMs = std::max(summary_.worstDecodeMs, ms);
  }

  // A damaged film is said so once, when it is first found.
  void NoteDamage() {
    if (damageNoted_) return;
    const ZanthDamageReport report = ZanthDamage(z_);
    if (!report.damaged) return;
    damageNoted_ = true;
    std::fprintf(stderr, "ZanthPlay: warning: '%s' is damaged (%s); playing its %u whole frames of %u\n",
                 name_.c_str(), report.reason, report.playableFrames, report.framesInFile);
  }

 public:
  // The picture last shown, as ZANTH_SNAPSHOT asks for it (film size, 8-bit
  // with its palette); nothing when none was shown or none is asked for.
  void WriteSnapshot() const {
    if (snapshotPath_.empty() || shownPicture_.empty()) return;
    if (!zanth::WritePalettePng(snapshotPath_, z_->header.width, z_->header.height, shownPicture_.data(),
                                ptrdiff_t(z_->header.width), shownPalette_))
      std::fprintf(stderr, "ZANTH_SNAPSHOT: cannot write '%s'\n", snapshotPath_.c_str());
  }

 public:
  double totalMs_ = 0;

 private:
  Zanth* z_;
  std::unique_ptr<platform::Window> window_;
  const Options& options_;
  bool loop_;
  bool paused_ = false;
  Summary& summary_;
  std::vector<uint8_t> picture_;
  uint32_t palette_[256] = {};
  uint32_t shownFrame_ = 0;
  bool anyShown_ = false;
  std::vector<platform::Rect> rects_;
  bool damageNoted_ = false;
  std::string name_;
  std::string snapshotPath_;
  std::vector<uint8_t> shownPicture_;
  uint32_t shownPalette_[256] = {};
};

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") options.help = true;
    else if (a == "--fast") options.fast = true;
    else if (a == "--loop") options.loop = true;
    else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option '" + a + "'";
      return false;
    } else {
      options.files.push_back(a);
    }
  }
  if (options.files.empty() && options.bundledOffsets.empty() && !options.help) {
    error = "no file to play";
    return false;
  }
  return true;
}

const char* UsageText() {
  return "Usage: ZanthPlay FILE.zth [MORE.zth ...] [--fast] [--loop]\n"
         "Plays Zanther files in a window with sound at their frame rate.\n"
         "  --fast   as fast as possible, without sound (also without a display)\n"
         "  --loop   start looping (the ring frame joins the end to the start)\n"
         "Keys: space pause, left/right step a frame (paused) or seek a second,\n"
         "      f full screen, l looping on/off, Escape or q quit.\n"
         "Without a display (or with ZANTH_HEADLESS=1) it plays into memory at real speed;\n"
         "ZANTH_AUDIO_CAPTURE=file.wav records the sound.\n";
}

std::string SummaryLine(const Summary& s) {
  char line[200];
  std::snprintf(line, sizeof line, "%u frames shown, %u dropped, decode average %.2f ms, worst %.2f ms",
                s.framesShown, s.framesDropped, s.averageDecodeMs, s.worstDecodeMs);
  return line;
}

int Run(const Options& options, FILE* out, FILE* err) {
  Requests requests;
  platform::SetEventSink(&OnEvent, &requests);
  Summary summary;
  double totalMs = 0;
  int status = 0;
  // Every frame's video is decoded even when late, so that pictures stay
  // true; a damaged film plays what it holds.
  const uint32_t flags = (options.fast ? 0 : kZanthOpenAllTracks) | kZanthOpenNeverSkip | kZanthOpenSalvage;
  const std::string snapshotPath = zanth::SnapshotPathFromEnvironment();
  // Bundled videos first (offsets into this program's file), then the files named.
  std::vector<std::pair<std::string, int64_t>> items;
  for (const uint64_t offset : options.bundledOffsets) items.emplace_back(options.bundleFile, int64_t(offset));
  for (const std::string& f : options.files) items.emplace_back(f, -1);
  for (const auto& [file, offset] : items) {
    platform::FileDescriptor bundleFd;  // outlives the handle that reads it
    ZanthHandle z;
    if (offset >= 0) {
      bundleFd = platform::OpenRegularFile(file);
      if (bundleFd && platform::SetFilePosition(bundleFd.get(), uint64_t(offset)))
        z.reset(ZanthOpen(ZanthSource::File(bundleFd.get()), flags));
      if (!z) {
        std::fprintf(err, "ZanthPlay: the video bundled at offset %lld of '%s' cannot be played\n",
                     static_cast<long long>(offset), file.c_str());
        status = 1;
        continue;
      }
    } else {
      z.reset(ZanthOpen(ZanthSource::Path(file.c_str()), flags));
    }
    if (!z) {
      const std::optional<platform::FileStatus> st = platform::StatusOf(file);
      if (!st || st->kind != platform::FileKind::kFile) std::fprintf(err, "ZanthPlay: cannot open '%s': no such file\n", file.c_str());
      else std::fprintf(err, "ZanthPlay: '%s' is not a Zanther file (or is damaged)\n", file.c_str());
      status = 1;
      continue;
    }
    platform::WindowOptions wo;
    wo.title = "ZanthPlay - " + file.substr(file.rfind('/') + 1);
    wo.width = z->header.width;
    wo.height = z->header.height;
    std::unique_ptr<platform::Window> window =
        options.fast ? platform::OpenHeadlessWindow(wo) : platform::OpenWindow(wo);
    if (!window) {
      std::fprintf(err, "ZanthPlay: cannot open a window of %ux%u for '%s'\n", wo.width, wo.height, file.c_str());
      status = 1;
      continue;
    }
    FilePlayer player(z.get(), std::move(window), options, summary, file, snapshotPath);
    const bool quit = player.Play(requests);
    player.WriteSnapshot();
    totalMs += player.totalMs_;
    if (quit) break;
  }
  platform::SetEventSink(nullptr, nullptr);
  if (summary.framesShown) summary.averageDecodeMs = totalMs / summary.framesShown;
  if (summary.framesShown || status == 0) std::fprintf(out, "%s\n", SummaryLine(summary).c_str());
  return status;
}

}  // namespace zanthplay
