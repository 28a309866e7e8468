// The SDL window for real, on a private Xvfb server: the window contract,
// then ZanthScr showing a picture that must match its own snapshot at the
// chosen scale, a close request that queues a key instead of closing, and
// Escape from xdotool ending a single-step play; then typing into INPUTSTR and
// clicking a mouse area with xdotool reach the script.
//
// Skips cleanly only when Xvfb itself cannot start.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "decoder/sound_backend.h"
#include "decoder/zanth.h"
#include "platform/audio_sdl.h"
#include "platform/backend.h"
#include "platform/display_mode.h"
#include "platform/events.h"
#include "platform/window.h"
#include "tests/support/midi_writer.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_contract.h"
#include "tests/support/xvfb_session.h"
#include "tests/support/zth_writer.h"

// Last: the X headers define macros that clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

const auto* const kServer = testing::AddGlobalTestEnvironment(new zthtest::XvfbServer);

// The SDL window when the server runs (else the headless one, so that the
// shared suite still has a window to test).
std::unique_ptr<platform::Window> OpenSdlWindow(const platform::WindowOptions& o) { return platform::OpenWindow(o); }

INSTANTIATE_TEST_SUITE_P(Sdl, WindowContract, testing::Values(&OpenSdlWindow));

class SdlWindowContract : public WindowContract {
 protected:
  void SetUp() override {
    if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  }
};

TEST_P(SdlWindowContract, ConvertsAndMaps) {
  auto window = Open(37, 11, platform::PresentPath::kStreamingTexture);
  ASSERT_TRUE(window) << "no SDL window on Xvfb";
  EXPECT_NE(window->id(), 0u);  // a real window, not the headless one
  EXPECT_EQ(window->scale(), 2);
  RunUpdateContract(*window, 37, 11);
  auto plain = Open(24, 20, platform::PresentPath::kPlainBuffer);
  ASSERT_TRUE(plain);
  RunUpdateContract(*plain, 24, 20);
  int32_t wx = 0, wy = 0, sx = 0, sy = 0;
  plain->ToWindow(23, 19, wx, wy);
  EXPECT_EQ(wx, 47);
  EXPECT_EQ(wy, 39);
  ASSERT_TRUE(plain->ToSurface(wx, wy, sx, sy));
  EXPECT_EQ(sx, 23);
}

INSTANTIATE_TEST_SUITE_P(Sdl, SdlWindowContract, testing::Values(&OpenSdlWindow));

void SendCloseRequest(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

TEST(ZanthScrOnX, PictureCloseBoxAndEscape) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::TempDir folder("zanth_x11");
  // Two frames of a moving bar.
  zthtest::Movie m;
  m.width = 32;
  m.height = 16;
  m.frameRate = 50;
  for (uint32_t f = 0; f < 2; ++f) {
    std::vector<uint8_t> img(32 * 16, 1);
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 8 * f; x < 8 * f + 8; ++x) img[y * 32 + x] = 2;
    m.images.push_back(img);
  }
  std::vector<std::array<uint8_t, 3>> palette(256, {0, 0, 0});
  palette[1] = {10, 40, 63};
  palette[2] = {63, 63, 0};
  m.palettes = {palette};
  const std::vector<uint8_t> movie = zthtest::EncodeMovie(m);
  std::ofstream(folder.path() + "/movie.zth", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()),
                                                                       std::streamsize(movie.size()));
  std::ofstream(folder.path() + "/t.zs") << "SCREENGRAPHICS R 64 48\n"
                                            "BITMAPALLOC B 64 48\n"
                                            "BITMAPCLEAR B 200\n"
                                            "BITMAPFILLEDBOX B 2 2 20 10 100\n"
                                            "BITMAPTOSCREEN B 0 0\n"
                                            "ANIMATIONPLAY R 24 24 1 128 'movie'\n";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("ZANTH_SCALE", "2", 1);
    setenv("ZANTH_SNAPSHOT", "snap.png", 1);
    std::freopen("stderr.txt", "w", stderr);
    execl(ZANTHSCR_PATH, "ZanthScr", "t.zs", (char*)nullptr);
    _exit(127);
  }
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{child};

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window window = 0;
  for (int i = 0; i < 200 && !window; ++i) {
    window = Window(std::strtoul(zthtest::ShellOutput("xdotool search --name '^ZanthScript$' 2>/dev/null").c_str(), nullptr, 10));
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(window, 0u) << "no window appeared";
  int rx = 0, ry = 0;
  Window child_ = 0;
  XWindowAttributes attributes;
  // The picture: 64 x 48 at scale 2 from the window's top-left.
  auto picture = [&] {
    XGetWindowAttributes(d, window, &attributes);
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &rx, &ry, &child_);
    return zthtest::GrabScreen({rx, ry, 128, 96});
  };
  // Frame 0 is up once the bar's colour shows at its place.
  const uint32_t yellow = 0xFFFF00, barRow = (24 + 4) * 2;
  std::vector<uint32_t> first;
  for (int i = 0; i < 200; ++i) {
    first = picture();
    if (first.size() == 128u * 96 && first[barRow * 128 + (24 + 2) * 2] == yellow) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(first[barRow * 128 + (24 + 2) * 2], yellow) << "frame 0 never appeared";
  EXPECT_EQ(attributes.width, 128);
  EXPECT_EQ(attributes.height, 96);

  // The close box: a key for the single-step wait; the window stays.
  SendCloseRequest(d, window);
  std::vector<uint32_t> second;
  for (int i = 0; i < 200; ++i) {
    second = picture();
    if (second[barRow * 128 + (24 + 10) * 2] == yellow) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(second[barRow * 128 + (24 + 10) * 2], yellow) << "the close box did not step the play";
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended on the close box";
  std::this_thread::sleep_for(200ms);
  second = picture();

  // Escape ends the play; the script ends and the snapshot is written.
  zthtest::ShellOutput("xdotool windowfocus --sync " + std::to_string(window) + " key Escape 2>&1");
  int status = 0;
  for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(WIFEXITED(status)) << "Escape did not end the play";
  reaper.pid = 0;
  XCloseDisplay(d);

  zthtest::PaletteImage shot;
  ASSERT_TRUE(zthtest::ReadPalettePng(folder.path() + "/snap.png", shot));
  ASSERT_EQ(shot.width, 64u);
  ASSERT_EQ(shot.height, 48u);
  for (uint32_t y = 0; y < 96; ++y)
    for (uint32_t x = 0; x < 128; ++x) {
      const auto c = shot.Colour(x / 2, y / 2);
      const uint32_t want = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
      ASSERT_EQ(second[y * 128 + x], want) << "screen pixel " << x << "," << y;
    }
}


TEST(ZanthScrOnX, TypingIntoALineAndClickingAnArea) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::TempDir folder("zanth_x11");
  std::ofstream(folder.path() + "/t.zs") << "SCREENGRAPHICS R 64 48\n"
                                            "MOUSEADD 'HIT' 10 10 20 20 0\n"
                                            "INPUTSTR S 10 \"N:\"\n"
                                            "SCREENWINDOWTITLE \"Typed\"\n"
                                            "SCREENWINDOWPOS 40 30\n"
                                            "INPUTCHAR C\n"
                                            "DEBUGFILE 'result.txt'\n"
                                            "VARLIST\n";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("ZANTH_SCALE", "2", 1);
    std::freopen("stderr.txt", "w", stderr);
    execl(ZANTHSCR_PATH, "ZanthScr", "t.zs", (char*)nullptr);
    _exit(127);
  }
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{child};
  unsigned long window = 0;
  for (int i = 0; i < 200 && !window; ++i) {
    window = std::strtoul(zthtest::ShellOutput("xdotool search --name '^ZanthScript$' 2>/dev/null").c_str(), nullptr, 10);
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(window, 0u) << "no window appeared";
  const std::string w = std::to_string(window);
  zthtest::ShellOutput("xdotool windowfocus --sync " + w + " 2>&1");
  zthtest::ShellOutput("xdotool type --window " + w + " --delay 30 hello 2>&1");
  zthtest::ShellOutput("xdotool key --window " + w + " BackSpace Return 2>&1");
  // The line is read: the window is renamed and moved.
  std::string renamed;
  for (int i = 0; i < 100 && renamed.empty(); ++i) {
    renamed = zthtest::ShellOutput("xdotool search --name '^Typed$' 2>/dev/null");
    if (renamed.empty()) std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(std::strtoul(renamed.c_str(), nullptr, 10), window) << "the title did not change";
  std::string geometry;
  for (int i = 0; i < 40; ++i) {
    geometry = zthtest::ShellOutput("xdotool getwindowgeometry " + w + " 2>&1");
    if (geometry.find("Position: 40,30") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(geometry.find("Position: 40,30"), std::string::npos) << geometry;
  // The area covers surface pixels 10..29, window pixels 20..59 at scale 2.
  zthtest::ShellOutput("xdotool mousemove --window " + w + " 40 40 2>&1");
  std::this_thread::sleep_for(200ms);
  zthtest::ShellOutput("xdotool click --window " + w + " 1 2>&1");
  int status = 0;
  for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(WIFEXITED(status)) << "the script did not end";
  reaper.pid = 0;
  std::ifstream in(folder.path() + "/result.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("S=hell\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("C=HIT\r\n"), std::string::npos) << text;
}

// With a display and a sound device: the script's request for the ring
// back-end installs it, later requests report it, and after SDL is shut down
// with no track open the next track chooses afresh (the default back-end),
// which a late request then reports as not the ring one. (SDL is shut down
// here; the next test starts it again. It runs before the full-screen test:
// shutting SDL down after a window went full screen makes a system library
// that SDL unloads lose a few bytes, which the leak checker would report.)
TEST(SoundBackendChoice, RequestedRingThenAFreshChoiceAfterShutdown) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::ShutdownBackend();
  ASSERT_EQ(platform::ActiveBackend(), platform::Backend::kSdl);
  ASSERT_TRUE(platform::SdlAudioAvailable());
  EXPECT_TRUE(ZanthSoundViaDirectSound(nullptr));
  EXPECT_STREQ(zanth::InstalledSoundBackend().name, "sdl-ring");
  EXPECT_TRUE(ZanthSoundViaDirectSound(nullptr));

  platform::ShutdownBackend();
  ASSERT_EQ(platform::ActiveBackend(), platform::Backend::kSdl);
  EXPECT_STREQ(zanth::InstalledSoundBackend().name, "sdl");
  EXPECT_FALSE(ZanthSoundViaDirectSound(nullptr));
  EXPECT_STREQ(zanth::InstalledSoundBackend().name, "sdl");

  // Without a display the stand-in is chosen, and the request is refused.
  platform::ShutdownBackend();
  setenv("ZANTH_HEADLESS", "1", 1);
  EXPECT_FALSE(ZanthSoundViaDirectSound(nullptr));
  EXPECT_STREQ(zanth::InstalledSoundBackend().name, "headless");
  unsetenv("ZANTH_HEADLESS");
  platform::ShutdownBackend();
}

// A display that does not answer: SDL would quietly pick its off-screen
// driver and the program would draw into a window nobody sees; it runs
// headless instead.
TEST(BackendChoice, ADisplayThatDoesNotAnswerGivesNoInvisibleWindow) {
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  platform::ShutdownBackend();
  setenv("DISPLAY", ":4711", 1);
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(platform::ActiveBackend(), platform::Backend::kHeadless);
  platform::ShutdownBackend();
  setenv("DISPLAY", display.c_str(), 1);
}

// An emulated 640 x 480 desktop on the 800 x 600 screen: the window covers
// the screen and the picture sits at its desktop place, scaled by 1.25;
// clicks map back to surface pixels. The desktop's own mode brings the window
// back at its own size.
TEST(SdlDisplayMode, PictureSitsOnTheEmulatedDesktop) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  ASSERT_TRUE(platform::SetDisplayResolution(2));
  platform::WindowOptions o;
  o.title = "ModeTest";
  o.width = 64;
  o.height = 48;
  o.x = 320;
  o.y = 240;
  o.scale = 2;
  auto window = platform::OpenWindow(o);
  ASSERT_TRUE(window);
  std::vector<uint8_t> pixels(64 * 48, 1);
  uint32_t palette[256] = {};
  palette[1] = 0x20A0F0;
  const platform::Rect all{0, 0, 64, 48};
  window->Update(pixels.data(), 64, palette, &all, 1);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  std::vector<uint32_t> screen;
  for (int i = 0; i < 100; ++i) {
    platform::PumpEvents();
    window->Present(true);
    screen = zthtest::GrabScreen({0, 0, 800, 600});
    if (screen.size() == 800u * 600 && screen[330 * 800 + 440] == palette[1] && screen[0] == 0) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(screen.size(), 800u * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool inside = x >= 400 && x < 480 && y >= 300 && y < 360;
      ASSERT_EQ(screen[size_t(y) * 800 + size_t(x)], inside ? palette[1] : 0u) << "screen pixel " << x << "," << y;
    }
  int32_t sx = 0, sy = 0;
  ASSERT_TRUE(window->ToSurface(410, 310, sx, sy));
  EXPECT_EQ(sx, 8);
  EXPECT_EQ(sy, 8);
  EXPECT_FALSE(window->ToSurface(399, 310, sx, sy));
  int32_t px = 0, py = 0;
  window->GetPosition(px, py);
  EXPECT_EQ(px, 320);
  EXPECT_EQ(py, 240);

  // Back on the real desktop: the window's own size at scale 2.
  ASSERT_TRUE(platform::SetDisplayResolution(0));
  const Window x = Window(std::strtoul(zthtest::ShellOutput("xdotool search --name '^ModeTest$' 2>/dev/null").c_str(), nullptr, 10));
  ASSERT_NE(x, 0u);
  XWindowAttributes attributes{};
  for (int i = 0; i < 100; ++i) {
    platform::PumpEvents();
    window->Present();
    XGetWindowAttributes(d, x, &attributes);
    if (attributes.width == 128 && attributes.height == 96) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(attributes.width, 128);
  EXPECT_EQ(attributes.height, 96);
  window.reset();
  XCloseDisplay(d);
}

}  // namespace

// Background music behind a menu: a MIDI tune that the script starts with
// MCISENDSTRING plays on its own sound device while the script waits for a
// key, and SDL's disk driver records what the device received: from the
// first note to the tune's end there is no silent stretch, and the sound
// lasts the tune's length.
TEST(ZanthScrOnX, MidiTuneBehindAMenuPlaysWithoutGaps) {
  if (!zthtest::XvfbServer::Up()) GTEST_SKIP() << "Xvfb could not start";
  zthtest::TempDir folder("zanth_x11");
  zthtest::MidiTune tune(480, 500000);
  tune.Program(0, 19);  // a church organ: notes that hold
  for (int key : {60, 64, 67, 72}) tune.Note(0, key, 100, 480);  // four half seconds, legato
  const std::vector<uint8_t> midi = tune.File();
  std::ofstream(folder.path() + "/THEME.MID", std::ios::binary)
      .write(reinterpret_cast<const char*>(midi.data()), std::streamsize(midi.size()));
  std::ofstream(folder.path() + "/t.zs") << "SCREENGRAPHICS R 64 48\n"
                                            "MOUSEADD 'PLAY' 10 10 20 20 0\n"
                                            "MCISENDSTRING O 'open theme.mid type sequencer alias music'\n"
                                            "MCISENDSTRING P 'play music'\n"
                                            "INPUTCHAR C\n"
                                            "MCISENDSTRING M 'status music mode'\n"
                                            "DEBUGFILE 'result.txt'\n"
                                            "VARLIST\n";
  const std::string raw = folder.path() + "/device.raw";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("ZANTH_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);
    std::freopen("stderr.txt", "w", stderr);
    execl(ZANTHSCR_PATH, "ZanthScr", "t.zs", (char*)nullptr);
    _exit(127);
  }
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{child};
  unsigned long window = 0;
  for (int i = 0; i < 200 && !window; ++i) {
    window = std::strtoul(zthtest::ShellOutput("xdotool search --name '^ZanthScript$' 2>/dev/null").c_str(), nullptr, 10);
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(window, 0u) << "no window";
  // The device's stream: 16-bit stereo at 44.1 kHz, as the device was
  // opened; the loudest sample of each 10 ms.
  auto levels = [&raw] {
    std::ifstream device(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(device)), std::istreambuf_iterator<char>());
    std::vector<int> level;
    for (size_t at = 0; at + 1764 <= bytes.size(); at += 1764) {
      int peak = 0;
      for (size_t i = at; i < at + 1764; i += 2) {
        const int16_t s = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(int(s)));
      }
      level.push_back(peak);
    }
    return level;
  };
  constexpr int kHeard = 200;
  auto firstHeard = [](const std::vector<int>& level) {
    size_t first = 0;
    while (first < level.size() && level[first] < kHeard) ++first;
    return first;
  };
  // The tune lasts two seconds; the key comes once the device has played
  // half a second more (however late a busy machine started it).
  for (int i = 0; i < 150; ++i) {
    const std::vector<int> level = levels();
    const size_t first = firstHeard(level);
    if (first < level.size() && level.size() - first >= 250) break;
    std::this_thread::sleep_for(200ms);
  }
  // A key lost on a busy X server is sent again.
  int status = 0;
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    zthtest::ShellOutput("xdotool windowfocus --sync " + std::to_string(window) + " key x 2>&1");
    for (int i = 0; i < 40 && !ended; ++i) {
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!ended) std::this_thread::sleep_for(50ms);
    }
  }
  ASSERT_TRUE(ended && WIFEXITED(status)) << "the key did not end the wait";
  reaper.pid = 0;
  std::ifstream in(folder.path() + "/result.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream errors(folder.path() + "/stderr.txt");
  const std::string printed((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("C=x\r\n"), std::string::npos) << text << printed;
  EXPECT_NE(text.find("M=stopped\r\n"), std::string::npos) << text << printed;

  const std::vector<int> level = levels();
  const size_t first = firstHeard(level);
  ASSERT_LT(first, level.size()) << "the device never played a sound";
  size_t last = level.size();
  while (last > first && level[last - 1] < kHeard) --last;
  const double seconds = double(last - first) / 100;
  EXPECT_NEAR(seconds, 2.0, 0.1) << "sound from " << first << " to " << last << " (10 ms steps)";
  for (size_t i = first; i < last; ++i) EXPECT_GE(level[i], kHeard) << "silence at " << double(i - first) / 100 << " s";
}
