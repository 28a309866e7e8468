// The SDL window: a renderer with one streaming texture of the surface's size.
// Only changed rectangles are converted; the GPU (or SDL's software renderer)
// does the scaling when the texture is shown.

#include <SDL.h>

#include <algorithm>

#include "platform/backend.h"
#include "platform/display_mode.h"
#include "platform/pixel_convert.h"
#include "platform/window.h"

namespace platform {

DesktopInfo DesktopOverride(DesktopInfo info);

// Kept by the event pump so that scripted input can name the window (events.cpp).
void SetScriptedEventWindow(const Window* window);

namespace {

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

class SdlWindow final : public Window {
 public:
  SdlWindow(const WindowOptions& o, int scale) : options_(o), scale_(scale) {}
  ~SdlWindow() override {
    SetScriptedEventWindow(nullptr);
    if (overlayTexture_) SDL_ShowCursor(SDL_DISABLE);
    overlayTexture_.reset();
    texture_.reset();
    renderer_.reset();
    window_.reset();
  }

  bool Create() {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!options_.caption || !options_.border) flags |= SDL_WINDOW_BORDERLESS;
    if (options_.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    window_.reset(SDL_CreateWindow(options_.title.c_str(), Coordinate(options_.x), Coordinate(options_.y),
                                   int(options_.width) * scale_, int(options_.height) * scale_, flags));
    if (!window_) return false;
    SDL_GetWindowPosition(window_.get(), &windowedX_, &windowedY_);
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_ || !MakeTexture()) return false;
    // The player draws its own pointer into the picture.
    SDL_ShowCursor(SDL_DISABLE);
    FollowDisplayMode();
    if (options_.fullScreen && !SetFullScreen(true)) return false;
    SDL_ShowWindow(window_.get());
    SDL_RaiseWindow(window_.get());
    SetScriptedEventWindow(this);
    Present(true);
    return true;
  }

  void Update(const uint8_t* pixels, ptrdiff_t pitch, const uint32_t palette[256], const Rect* rects,
              size_t count) override {
    if (options_.path == PresentPath::kSixteenBit) return;  // 16-bit windows take Update16 only
    for (size_t i = 0; i < count; ++i) {
      Rect r = rects[i];
      if (!Clip(r)) continue;
      const uint8_t* src = pixels + r.y * pitch + r.x;
      if (options_.path == PresentPath::kStreamingTexture) {
        SDL_Rect area{r.x, r.y, r.w, r.h};
        void* out = nullptr;
        int outPitch = 0;
        if (SDL_LockTexture(texture_.get(), &area, &out, &outPitch) != 0) continue;
        ConvertIndexedRect(src, pitch, static_cast<uint32_t*>(out), size_t(outPitch) / 4, r.w, r.h, palette);
        SDL_UnlockTexture(texture_.get());
      } else {
        uint32_t* dst = buffer_.data() + size_t(r.y) * options_.width + r.x;
        ConvertIndexedRect(src, pitch, dst, options_.width, r.w, r.h, palette);
        SDL_Rect area{r.x, r.y, r.w, r.h};
        SDL_UpdateTexture(texture_.get(), &area, dst, int(options_.width * 4));
      }
      // Kept for Shown(): what the screen holds, in surface pixels.
      uint32_t* copy = shown_.data() + size_t(r.y) * options_.width + r.x;
      ConvertIndexedRect(src, pitch, copy, options_.width, r.w, r.h, palette);
      changed_ = true;
    }
  }

  void Update16(const uint16_t* pixels, ptrdiff_t pitchBytes, const Rect* rects, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      Rect r = rects[i];
      if (!Clip(r)) continue;
      const auto* first = reinterpret_cast<const uint8_t*>(pixels) + r.y * pitchBytes + r.x * 2;
      SDL_Rect area{r.x, r.y, r.w, r.h};
      SDL_UpdateTexture(texture_.get(), &area, first, int(pitchBytes));
      for (int32_t y = r.y; y < r.y + r.h; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * pitchBytes);
        for (int32_t x = r.x; x < r.x + r.w; ++x) shown_[size_t(y) * options_.width + size_t(x)] = ColourOf565(row[x]);
      }
      changed_ = true;
    }
  }

  void Present(bool force) override {
    if (FollowDisplayMode()) force = true;
    if (!changed_ && !force) return;
    changed_ = false;
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    const SDL_Rect dst = Destination();
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
    if (overlayTexture_) {
      const SDL_Rect over = ToOutput(overlay_);
      SDL_RenderCopy(renderer_.get(), overlayTexture_.get(), nullptr, &over);
    }
    SDL_RenderPresent(renderer_.get());
  }

  bool Resize(uint32_t width, uint32_t height) override {
    options_.width = width;
    options_.height = height;
    if (!MakeTexture()) return false;
    if (!fullScreen() && !emulating_) {
      SDL_SetWindowSize(window_.get(), int(width) * scale_, int(height) * scale_);
      SetPosition(options_.x, options_.y);
    }
    Present(true);
    return true;
  }

  void SetTitle(const std::string& title) override { SDL_SetWindowTitle(window_.get(), title.c_str()); }
  void SetPosition(int32_t x, int32_t y) override {
    options_.x = x;
    options_.y = y;
    // On an emulated desktop the window covers the screen; the picture moves on it.
    if (emulating_) {
      Present(true);
    } else if (inFullScreen_) {  // the place to come back to
      if (x != -1) windowedX_ = x;
      if (y != -1) windowedY_ = y;
    } else {
      SDL_SetWindowPosition(window_.get(), Coordinate(x), Coordinate(y));
    }
  }
  void GetPosition(int32_t& x, int32_t& y) const override {
    if (emulating_) {
      const DisplayMode m = CurrentDisplayMode();
      x = options_.x == -1 ? (int32_t(m.width) - int32_t(options_.width)) / 2 : options_.x;
      y = options_.y == -1 ? (int32_t(m.height) - int32_t(options_.height)) / 2 : options_.y;
      return;
    }
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_.get(), &wx, &wy);
    x = wx;
    y = wy;
  }
  void SetFrame(bool caption, bool border) override {
    options_.caption = caption;
    options_.border = border;
    // Covering the screen as an emulated desktop, the frame returns with the desktop's own mode.
    if (!emulating_) SDL_SetWindowBordered(window_.get(), caption && border ? SDL_TRUE : SDL_FALSE);
  }
  bool SetFullScreen(bool on) override {
    if (emulating_) {  // the window covers the screen already
      options_.fullScreen = on;
      Present(true);
      return true;
    }
    if (on == inFullScreen_) {
      options_.fullScreen = on;
      return true;
    }
    if (on ? !EnterFullScreen() : !LeaveFullScreen()) return false;
    options_.fullScreen = on;
    Present(true);
    return true;
  }
  bool fullScreen() const override { return emulating_ ? options_.fullScreen : inFullScreen_; }
  uint32_t id() const override { return SDL_GetWindowID(window_.get()); }
  int scale() const override { return scale_; }
  bool HasFocus() const override { return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  bool ToSurface(int32_t wx, int32_t wy, int32_t& sx, int32_t& sy) const override {
    const SDL_Rect d = Destination();
    if (d.w <= 0 || d.h <= 0) return false;
    // Event positions are in window points; the destination is in renderer
    // pixels, which differ on high-density screens.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    const int64_t px = ww > 0 ? int64_t(wx) * ow / ww : wx, py = wh > 0 ? int64_t(wy) * oh / wh : wy;
    const int64_t fx = (px - d.x) * int64_t(options_.width), fy = (py - d.y) * int64_t(options_.height);
    sx = int32_t(fx >= 0 ? fx / d.w : -1 - (-fx - 1) / d.w);
    sy = int32_t(fy >= 0 ? fy / d.h : -1 - (-fy - 1) / d.h);
    return sx >= 0 && sy >= 0 && sx < int32_t(options_.width) && sy < int32_t(options_.height);
  }
  void ToWindow(int32_t sx, int32_t sy, int32_t& wx, int32_t& wy) const override {
    const SDL_Rect d = Destination();
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    const int64_t px = d.x + (int64_t(sx) * 2 + 1) * d.w / (2 * int64_t(options_.width));
    const int64_t py = d.y + (int64_t(sy) * 2 + 1) * d.h / (2 * int64_t(options_.height));
    wx = int32_t(ow > 0 ? px * ww / ow : px);
    wy = int32_t(oh > 0 ? py * wh / oh : py);
  }
  void WarpMouse(int32_t sx, int32_t sy) override {
    int32_t wx = 0, wy = 0;
    ToWindow(sx, sy, wx, wy);
    SDL_WarpMouseInWindow(window_.get(), wx, wy);
  }
  std::vector<uint32_t> Shown() const override { return shown_; }

  void ClientSize(int32_t& width, int32_t& height) const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    width = w;
    height = h;
  }
  void SetOverlay(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (width <= 0 || height <= 0) return ClearOverlay();
    overlayTexture_.reset(
        SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height));
    if (!overlayTexture_) return;
    SDL_UpdateTexture(overlayTexture_.get(), nullptr, pixels, width * 4);
    overlay_ = {x, y, width, height};
    SDL_ShowCursor(SDL_ENABLE);
    changed_ = true;
  }
  void ClearOverlay() override {
    if (!overlayTexture_) return;
    overlayTexture_.reset();
    overlay_ = {};
    SDL_ShowCursor(SDL_DISABLE);
    changed_ = true;
  }
  Rect Overlay() const override { return overlay_; }

 private:
  // Full screen by hand as well as by request: without a window manager
  // nobody acts on the request (SDL then takes the window for the display's
  // size while it keeps its own, and the picture lands shrunken and shifted),
  // so the window itself becomes a borderless one over the whole display;
  // with a window manager the request makes it so. The windowed place is
  // kept to come back to.
  bool EnterFullScreen() {
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return false;
    SDL_GetWindowPosition(window_.get(), &windowedX_, &windowedY_);
    SDL_SetWindowBordered(window_.get(), SDL_FALSE);
    SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
    SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
    if (SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      RestoreWindowed();
      return false;
    }
    inFullScreen_ = true;
    return true;
  }
  bool LeaveFullScreen() {
    if (SDL_SetWindowFullscreen(window_.get(), 0) != 0) return false;
    inFullScreen_ = false;
    RestoreWindowed();
    return true;
  }
  // The frame, size and place the window has outside full screen: centred
  // again on an axis the window is centred on (its picture may have changed
  // size meanwhile), else where it was.
  void RestoreWindowed() {
    SDL_SetWindowBordered(window_.get(), options_.caption && options_.border ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(window_.get(), int(options_.width) * scale_, int(options_.height) * scale_);
    SDL_SetWindowPosition(window_.get(), options_.x == -1 ? int(SDL_WINDOWPOS_CENTERED) : windowedX_,
                          options_.y == -1 ? int(SDL_WINDOWPOS_CENTERED) : windowedY_);
  }

  // A rectangle in window points as renderer pixels (they differ on
  // high-density screens).
  SDL_Rect ToOutput(const Rect& r) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    if (ww <= 0 || wh <= 0 || (ww == ow && wh == oh)) return SDL_Rect{r.x, r.y, r.w, r.h};
    return SDL_Rect{int(int64_t(r.x) * ow / ww), int(int64_t(r.y) * oh / wh), int(int64_t(r.w) * ow / ww),
                    int(int64_t(r.h) * oh / wh)};
  }

  static int Coordinate(int32_t v) { return v == -1 ? int(SDL_WINDOWPOS_CENTERED) : int(v); }

  // Takes up a change of the emulated desktop mode; true when the window
  // changed. Emulating, the window covers the screen; back on the real
  // desktop it returns to its size and place (unless full screen was asked).
  bool FollowDisplayMode() {
    const uint32_t changes = DisplayModeChanges();
    if (modeKnown_ && changes == modeChanges_) return false;
    const bool first = !modeKnown_;
    modeKnown_ = true;
    modeChanges_ = changes;
    const bool wanted = CurrentDisplayMode().emulated();
    if (wanted && !emulating_) {
      // A borderless window over the whole display covers the screen even
      // without a window manager; with one, the full-screen request makes it so.
      SDL_Rect bounds{};
      const int display = SDL_GetWindowDisplayIndex(window_.get());
      if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
        SDL_SetWindowBordered(window_.get(), SDL_FALSE);
        SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
        SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
        SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
        emulating_ = true;
      }
    } else if (!wanted && emulating_) {
      emulating_ = false;
      // Full screen asked meanwhile: the window stays over the whole display.
      inFullScreen_ = options_.fullScreen;
      if (!options_.fullScreen) {
        SDL_SetWindowFullscreen(window_.get(), 0);
        SDL_SetWindowBordered(window_.get(), options_.caption && options_.border ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(window_.get(), int(options_.width) * scale_, int(options_.height) * scale_);
        SDL_SetWindowPosition(window_.get(), Coordinate(options_.x), Coordinate(options_.y));
      }
    }
    return !first || emulating_;
  }

  bool MakeTexture() {
    const bool sixteen = options_.path == PresentPath::kSixteenBit;
    texture_.reset(SDL_CreateTexture(renderer_.get(), sixteen ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, int(options_.width), int(options_.height)));
    if (!texture_) return false;
    const size_t n = size_t(options_.width) * options_.height;
    shown_.assign(n, 0);
    if (options_.path == PresentPath::kPlainBuffer) buffer_.assign(n, 0);
    // A new texture holds no defined pixels: start it black, as the copy is.
    std::vector<uint32_t> black(n, 0);
    SDL_UpdateTexture(texture_.get(), nullptr, black.data(), int(options_.width * (sixteen ? 2 : 4)));
    changed_ = true;
    return true;
  }

  // Where the picture goes in renderer pixels: an integer scale in a window,
  // the largest size with the aspect kept in full screen; centred.
  SDL_Rect Destination() const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    const int64_t w = options_.width, h = options_.height;
    int64_t dw, dh;
    if (emulating_ && !options_.fullScreen) return OnEmulatedDesktop(ow, oh);
    if (fullScreen()) {
      if (int64_t(ow) * h <= int64_t(oh) * w) {
        dw = ow;
        dh = h * ow / w;
      } else {
        dh = oh;
        dw = w * oh / h;
      }
    } else {
      int ww = 1, wh = 1;
      SDL_GetWindowSize(window_.get(), &ww, &wh);
      // High-density screens: renderer pixels per window point.
      dw = w * scale_ * ow / std::max(ww, 1);
      dh = h * scale_ * oh / std::max(wh, 1);
    }
    return SDL_Rect{int((ow - dw) / 2), int((oh - dh) / 2), int(dw), int(dh)};
  }

  // The emulated desktop fills the screen with its aspect kept; the picture
  // sits at its desktop position on it (centred for -1).
  SDL_Rect OnEmulatedDesktop(int ow, int oh) const {
    const DisplayMode m = CurrentDisplayMode();
    const int64_t mw = m.width, mh = m.height;
    int64_t aw, ah;
    if (int64_t(ow) * mh <= int64_t(oh) * mw) {
      aw = ow;
      ah = mh * ow / mw;
    } else {
      ah = oh;
      aw = mw * oh / mh;
    }
    const int64_t ax = (ow - aw) / 2, ay = (oh - ah) / 2;
    const int64_t w = options_.width, h = options_.height;
    const int64_t px = options_.x == -1 ? (mw - w) / 2 : options_.x;
    const int64_t py = options_.y == -1 ? (mh - h) / 2 : options_.y;
    const int64_t left = ax + px * aw / mw, top = ay + py * ah / mh;
    return SDL_Rect{int(left), int(top), int(ax + (px + w) * aw / mw - left), int(ay + (py + h) * ah / mh - top)};
  }

  bool Clip(Rect& r) const {
    const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int32_t x1 = std::min(r.x + r.w, int32_t(options_.width));
    const int32_t y1 = std::min(r.y + r.h, int32_t(options_.height));
    if (x1 <= x0 || y1 <= y0) return false;
    r = {x0, y0, x1 - x0, y1 - y0};
    return true;
  }

  WindowOptions options_;
  int scale_;
  std::unique_ptr<SDL_Window, SdlDeleter> window_;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
  std::unique_ptr<SDL_Texture, SdlDeleter> overlayTexture_;
  Rect overlay_;                   // window points; empty without an overlay
  bool inFullScreen_ = false;      // full screen on the real desktop
  int windowedX_ = 0, windowedY_ = 0;  // the place to come back to from full screen
  std::vector<uint32_t> buffer_;  // kPlainBuffer: the converted picture before upload
  std::vector<uint32_t> shown_;
  bool changed_ = false;
  bool emulating_ = false;  // covering the screen as an emulated desktop
  bool modeKnown_ = false;
  uint32_t modeChanges_ = 0;
};

}  // namespace

namespace {

// The real desktop, whatever mode is emulated.
DesktopInfo ActualDesktop() {
  DesktopInfo info;
  if (ActiveBackend() != Backend::kSdl) return DesktopOverride(info);
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    info.width = uint32_t(mode.w);
    info.height = uint32_t(mode.h);
    info.bitsPerPixel = SDL_BITSPERPIXEL(mode.format);
  }
  return DesktopOverride(info);
}

}  // namespace

DesktopInfo Desktop() {
  DesktopInfo info = ActualDesktop();
  const DisplayMode m = CurrentDisplayMode();
  if (m.emulated()) {
    info.width = m.width;
    info.height = m.height;
  }
  return info;
}

std::unique_ptr<Window> OpenWindow(const WindowOptions& options) {
  if (ActiveBackend() != Backend::kSdl) return OpenHeadlessWindow(options);
  if (options.width == 0 || options.height == 0) return nullptr;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const int scale = options.scale > 0 ? options.scale : ChooseScale(options.width, options.height, ActualDesktop());
  auto window = std::make_unique<SdlWindow>(options, scale);
  if (!window->Create()) return nullptr;
  return window;
}

}  // namespace platform
