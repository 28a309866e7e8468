/*
 * Drives a running X display the way a person would: shell commands through xdotool find windows,
 * focus them, type and click, while Xlib reads window geometry and root-window pixels. All Xlib
 * calls share one connection, opened on first use. When that open fails, WindowRect and GrabScreen
 * return empty results instead. WaitForWindow polls through WaitUntil, so callers wait for a
 * window before asking for its rectangle or sending it input.
 */
#include "tests/support/xvfb_session.h"

#include <cstdio>
#include <cstdlib>

// Last: the X headers define macros that clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zthtest {
namespace {

Display* Connection() {
  // The static is initialised once from the DISPLAY environment variable and never closed; a
  // failed open stays null for every later call.
  static Display* d = XOpenDisplay(nullptr);
  return d;
}

}  // namespace

std::string ShellOutput(const std::string& command) {
  std::string out;
  // A command that cannot be started yields an empty string; only standard output is captured, so
  // callers append 2>&1 or 2>/dev/null to route standard error.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

unsigned long WaitForWindow(const std::string& titlePattern, int timeoutMs) {
  unsigned long window = 0;
  WaitUntil(
      [&] {
        // strtoul reads only the leading number, so when several windows match, the first id
        // printed wins; empty output parses as 0 and polling continues.
        window = std::strtoul(ShellOutput("xdotool search --name '" + titlePattern + "' 2>/dev/null").c_str(),
                              nullptr, 10);
        return window != 0;
      },
      timeoutMs);
  return window;
}

ScreenRect WindowRect(unsigned long window) {
  ScreenRect r;
  Display* d = Connection();
  XWindowAttributes attributes{};
  // On failure r stays all zeros, which the header documents as an unknown window.
  if (!d || !XGetWindowAttributes(d, Window(window), &attributes)) return r;
  Window child = 0;
  // Translating the window's own (0, 0) into root coordinates gives where its inside lies on the
  // screen.
  XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, &r.x, &r.y, &child);
  r.w = attributes.width;
  r.h = attributes.height;
  return r;
}

std::vector<uint32_t> GrabScreen(const ScreenRect& r) {
  std::vector<uint32_t> px;
  Display* d = Connection();
  if (!d || r.w <= 0 || r.h <= 0) return px;
  XImage* image = XGetImage(d, DefaultRootWindow(d), r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
  if (!image) return px;
  px.reserve(size_t(r.w) * size_t(r.h));
  for (int j = 0; j < r.h; ++j)
    for (int i = 0; i < r.w; ++i) px.push_back(uint32_t(XGetPixel(image, i, j)) & 0xFFFFFF);
  XDestroyImage(image);
  return px;
}

void SaveScreenshot(const std::string& name) {
  const char* folder = std::getenv("ZANTH_TEST_SCREENSHOTS");
  if (!folder || !*folder) return;
  const std::string path = std::string(folder) + "/" + name + ".png";
  if (std::system(("import -window root '" + path + "' 2>/dev/null").c_str()) != 0)
    std::fprintf(stderr, "no screenshot %s\n", path.c_str());
}

void PressKeys(unsigned long window, const std::string& keys) {
  const std::string w = std::to_string(window);
  ShellOutput("xdotool windowfocus --sync " + w + " key --window " + w + " " + keys + " 2>&1");
}

void ClickAt(unsigned long window, int x, int y) {
  const std::string w = std::to_string(window);
  ShellOutput("xdotool mousemove --window " + w + " " + std::to_string(x) + " " + std::to_string(y) + " 2>&1");
  // The mousemove above has no --sync, so this pause is all that separates the move from the
  // click.
  usleep(100000);
  ShellOutput("xdotool click --window " + w + " 1 2>&1");
}

void MovePointerAway() { ShellOutput("xdotool mousemove --sync 0 0 2>&1"); }

}  // namespace zthtest
