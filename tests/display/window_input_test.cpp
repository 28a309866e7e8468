// The window's input as scripts see it: key codes of the old window
// procedure, the key queue's limit, scripted input files, the scale choice;
// and the window contract on the headless back-end.

#include <gtest/gtest.h>

#include "display/key_queue.h"
#include "display/surface.h"
#include "display/window.h"
#include "platform/events.h"
#include "platform/scripted_events.h"
#include "tests/support/window_contract.h"

namespace {

// Runs the shared WindowContract tests against the headless window opener.
INSTANTIATE_TEST_SUITE_P(Headless, WindowContract, testing::Values(&platform::OpenHeadlessWindow));

// Each test starts from fresh display state and a 64x48 window.
class WindowInput : public testing::Test {
 protected:
  void SetUp() override {
    zanth::ResetDisplayState();
    // ASSERT stops the test here, so no later step runs against a missing window.
    ASSERT_TRUE(zanth::OpenDisplay(64, 48, -1, -1, zanth::DisplayFlags));
    // Pumping before clearing turns any events raised by opening into keys, so that ClearKeyQueue
    // throws them away and each test starts with an empty queue.
    zanth::PumpWindowMessages();
    zanth::ClearKeyQueue();
  }
  // Resetting here keeps this fixture's window out of the tests that open their own screens.
  void TearDown() override { zanth::ResetDisplayState(); }

  // Fills only the fields the tests read. The event stays in the platform queue until
  // PumpWindowMessages turns it into keys or counters.
  static void Post(platform::EventKind kind, int32_t vk, uint32_t mods = 0, uint32_t ch = 0) {
    platform::Event e;
    e.kind = kind;
    e.virtualKey = vk;
    e.modifiers = mods;
    e.character = ch;
    platform::PostEvent(e);
  }
  // Pumps, then drains with TakeKey until it fails, returning the keys in queue order. The queue
  // is left empty for the next case.
  static std::vector<int> Keys() {
    zanth::PumpWindowMessages();
    std::vector<int> keys;
    uint8_t k = 0;
    while (zanth::TakeKey(k)) keys.push_back(k);
    return keys;
  }
};

// Each key-down maps to at most one queued code, and modifiers pick a different code for the same
// key. Keys without a mapping, such as 'A' and 0x7A, queue nothing.
TEST_F(WindowInput, KeysBecomeTheOldCodes) {
  using platform::kModAlt;
  using platform::kModCtrl;
  using platform::kModShift;
  struct Case {
    int32_t vk;
    uint32_t mods;
    int code;  // -1: nothing queued
  } cases[] = {
      {0x70, 0, 0xD0},        {0x74, kModShift, 0xDE}, {0x74, kModCtrl, 0xE8}, {0x79, 0, 0xD9},
      {0x79, kModAlt, 0xF7},  {0x71, kModAlt, 0xEF},   {0x21, 0, 0xA1},        {0x28, 0, 0xA8},
      {0x2D, 0, 0xAD},        {0x2E, 0, 0xAE},         {'A', 0, -1},           {0x7A, 0, -1},
  };
  // Each case is drained before the next one is posted, so no key carries over into a later
  // expectation.
  for (const Case& c : cases) {
    Post(platform::EventKind::kKeyDown, c.vk, c.mods);
    const std::vector<int> keys = Keys();
    if (c.code < 0) EXPECT_TRUE(keys.empty()) << c.vk;
    else EXPECT_EQ(keys, std::vector<int>{c.code}) << c.vk << " " << c.mods;
  }
  // Character events queue their character: 'x' and 9 stay as they are, and 9 with Shift becomes
  // 0x89. Closing the window queues 0xF1.
  Post(platform::EventKind::kCharacter, 0, 0, 'x');
  Post(platform::EventKind::kCharacter, 0, kModShift, 9);
  Post(platform::EventKind::kCharacter, 0, 0, 9);
  Post(platform::EventKind::kWindowClose, 0);
  EXPECT_EQ(Keys(), (std::vector<int>{'x', 0x89, 9, 0xF1}));
  EXPECT_TRUE(zanth::DisplayWindowExists());  // the close box does not close
}

TEST_F(WindowInput, TheSixtyFifthKeyIsDropped) {
  // The queue keeps 64 keys and drops the newest. The last key kept is the one posted at i = 63,
  // which is '3'.
  for (int i = 0; i < 65; ++i) Post(platform::EventKind::kCharacter, 0, 0, uint32_t('0' + i % 10));
  const std::vector<int> keys = Keys();
  ASSERT_EQ(keys.size(), 64u);
  EXPECT_EQ(keys.back(), '0' + 63 % 10);
}

// Clicks are counted on button-up: button 2 counts as right and button 1 as left. A position of 64
// in a 64-wide surface lies outside it and reads as -1.
TEST_F(WindowInput, ClicksCountAndTheMouseIsInSurfacePixels) {
  platform::Event e;
  e.kind = platform::EventKind::kMouseButtonUp;
  e.x = 10;
  e.y = 20;
  e.button = 2;
  platform::PostEvent(e);
  e.button = 1;
  platform::PostEvent(e);
  platform::PostEvent(e);
  zanth::PumpWindowMessages();
  EXPECT_EQ(zanth::LeftButtonUps, 2u);
  EXPECT_EQ(zanth::RightButtonUps, 1u);
  EXPECT_EQ(zanth::MouseSurfaceX(), 10);
  EXPECT_EQ(zanth::MouseSurfaceY(), 20);
  e.kind = platform::EventKind::kMouseMove;
  e.x = 64;  // just outside
  platform::PostEvent(e);
  zanth::PumpWindowMessages();
  EXPECT_EQ(zanth::MouseSurfaceX(), -1);
}

// Events are sorted by time and ties keep file order: close at 50, text at 100, click and move at
// 200, key at 300. Error messages number lines from 1, counting comment and blank lines. A line
// ending in \r\n still parses.
TEST(ScriptedEvents, LinesParseOrAreNamedAsSkipped) {
  const platform::EventScript s = platform::ParseEventScript(
      "# a comment\n"
      "\n"
      "300 key shift+F5\r\n"
      "100 text Hello there\n"
      "200 click 10 20 right\n"
      "200 move 3 4\n"
      "50 close\n"
      "x key a\n"
      "10 key NoSuchKey\n"
      "10 down 1\n"
      "10 up 1 2 middle\n"
      "10 fly\n");
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_EQ(s.events[0].kind, platform::ScriptedEvent::Kind::kClose);
  EXPECT_EQ(s.events[1].text, "Hello there");
  EXPECT_EQ(s.events[2].kind, platform::ScriptedEvent::Kind::kClick);  // equal times keep file order
  EXPECT_EQ(s.events[2].button, 2);
  EXPECT_EQ(s.events[3].kind, platform::ScriptedEvent::Kind::kMove);
  EXPECT_EQ(s.events[4].virtualKey, 0x74);
  EXPECT_EQ(s.events[4].modifiers, platform::kModShift);
  EXPECT_EQ(s.events[4].atMs, 300u);
  // Five lines are rejected: the bad time, the unknown key, "down 1", "up 1 2 middle" and "fly".
  ASSERT_EQ(s.errors.size(), 5u);
  EXPECT_EQ(s.errors[0], "line 8: bad time 'x'");
  EXPECT_EQ(s.errors[1], "line 9: unknown key 'NoSuchKey'");
}

// The measure is area. 320x240 at scale 3 is 960x720 = 691,200 pixels, under half of 1920x1080
// (1,036,800), while scale 4 would give 1,228,800. 640x480 already passes half at scale 2, so it
// gets 1, and 1 is also the floor for a screen larger than the desktop. ZANTH_SCALE overrides the
// choice, even to 5, and is unset at both ends so the surrounding environment cannot change the
// results.
TEST(WindowScale, LargestThatCoversAtMostHalfTheDesktop) {
  unsetenv("ZANTH_SCALE");
  EXPECT_EQ(platform::ChooseScale(320, 240, {1920, 1080, 24}), 3);
  EXPECT_EQ(platform::ChooseScale(640, 480, {1920, 1080, 24}), 1);
  EXPECT_EQ(platform::ChooseScale(2000, 2000, {1920, 1080, 24}), 1);
  setenv("ZANTH_SCALE", "5", 1);
  EXPECT_EQ(platform::ChooseScale(640, 480, {1920, 1080, 24}), 5);
  unsetenv("ZANTH_SCALE");
}

TEST(DisplayKinds, NamesSizesAndFallbacks) {
  zanth::ResetDisplayState();
  struct Case {
    int settings;
    uint32_t w, h;
    // The screen counts as opened exactly when this text is non-empty.
    const char* info;  // "" when the screen cannot open
    uint32_t surfaceHeight;
  } cases[] = {
      {-1, 64, 48, "DIBSection", 48},
      {3, 64, 48, "Standard Windows DIBs", 48},
      {4, 64, 48, "DIBSection", 48},
      {1, 640, 480, "", 0},
      {1, 320, 200, "Full screen 320x240", 204},
      {2, 320, 200, "Full screen 320x200", 200},
      {0, 64, 48, "Standard Windows DIBs", 48},
  };
  // Each case resets the state, so earlier settings do not leak into it. Settings -1 skips
  // ApplyScreenSettings and tests the defaults.
  for (const Case& c : cases) {
    zanth::ResetDisplayState();
    if (c.settings >= 0) zanth::ApplyScreenSettings(c.settings);
    const bool opened = zanth::OpenGraphicsScreen(c.w, c.h);
    EXPECT_EQ(zanth::ScreenInfoText(), c.info) << c.settings;
    EXPECT_EQ(opened, *c.info != 0);
    if (opened) {
      EXPECT_EQ(zanth::Screen->height, c.surfaceHeight);
    }
  }
  zanth::ResetDisplayState();
}

// The smaller screen is centred in the kept 640x480 surface: (640 - 320) / 2 = 160 and (480 - 200)
// / 2 = 140.
TEST(DisplayKinds, ASmallerScreenReusesTheBiggerSurfaceCentred) {
  zanth::ResetDisplayState();
  ASSERT_TRUE(zanth::OpenGraphicsScreen(640, 480));
  const zanth::DisplaySurface* first = zanth::Screen;
  ASSERT_TRUE(zanth::OpenGraphicsScreen(320, 200));
  EXPECT_EQ(zanth::Screen, first);
  EXPECT_EQ(zanth::Screen->width, 640u);
  EXPECT_EQ(zanth::OriginX, 160u);
  EXPECT_EQ(zanth::OriginY, 140u);
  zanth::ResetDisplayState();
}

}  // namespace

namespace {

TEST(DisplayKinds, ASixteenBitDesktopGetsAcceleratedBlitting) {
  setenv("ZANTH_DESKTOP_BITS", "16", 1);
  zanth::ResetDisplayState();
  ASSERT_TRUE(zanth::OpenGraphicsScreen(40, 30));
  zanth::DisplaySurface* s = zanth::Screen;
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) zanth::SurfaceRow(s, y)[x] = uint8_t(x * 6 + y);
  zanth::FlushAll(s);
  EXPECT_EQ(zanth::ScreenInfoText(), "DIBSection with accelerated blitting (16-bit 1x)");
  // What is shown is each pixel's palette colour at 5-6-5 precision.
  const std::vector<uint32_t> shown = zanth::DisplayPlatformWindow()->Shown();
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) {
      const uint32_t c = s->colours[zanth::SurfaceRow(s, y)[x]];
      // Packs 0xRRGGBB into 5-6-5 from the top 5, 6 and 5 bits of red, green and blue. For
      // example, 0xFFFFFF becomes 0xFFFF.
      const uint16_t v = uint16_t(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
      ASSERT_EQ(shown[y * 40 + x], platform::ColourOf565(v)) << x << "," << y;
    }
  // The switch that forbids it, and a window made anew for plain output.
  zanth::ResetDisplayState();
  zanth::ApplyScreenSettings(4 | 0x20);
  ASSERT_TRUE(zanth::OpenGraphicsScreen(40, 30));
  zanth::FlushAll(zanth::Screen);
  EXPECT_EQ(zanth::ScreenInfoText(), "DIBSection");
  // Unsetting restores the default desktop depth for the tests that follow.
  unsetenv("ZANTH_DESKTOP_BITS");
  zanth::ResetDisplayState();
}

}  // namespace
