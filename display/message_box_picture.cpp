/*
 * Lays out, draws and hit-tests the picture of a message box. LayOutMessageBox picks a scale unit
 * from the window size, wraps the text, sizes the box around the icon, text, title and buttons,
 * and stores each part in design pixels and the scaled box in window pixels. DrawMessageBox paints
 * from that layout onto a design-pixel Canvas and returns it enlarged by the unit;
 * MessageBoxButtonAt undoes the scaling to find a button. Drawing and hit testing read only the
 * stored layout, so it must be made first and remade when the window size changes.
 */
#include "display/message_box_picture.h"

#include <algorithm>

#include "display/font.h"

namespace zanth {
namespace {

// Design sizes, in font pixels.
constexpr int32_t kGlyphW = 8, kGlyphH = 16;
constexpr int32_t kFrame = 3;        // the box's raised frame
constexpr int32_t kTitleH = 20;
constexpr int32_t kPad = 12;
constexpr int32_t kIconSide = 32, kIconGap = 12;
constexpr int32_t kButtonMinW = 75, kButtonH = 26, kButtonGap = 8;
constexpr int32_t kMinInnerW = 160;
constexpr int32_t kMargin = 8;       // kept free around the box when the window allows
constexpr int32_t kLargestUnit = 3;

constexpr uint32_t kFace = 0xC0C0C0, kLight = 0xFFFFFF, kShadow = 0x808080, kDark = 0x000000;
constexpr uint32_t kTitleBack = 0x000080, kTitleText = 0xFFFFFF, kText = 0x000000;

// Drawing surface in design pixels; every drawing call ends in Fill, which clips to the canvas, so
// anything drawn past an edge is cut.
class Canvas {
 public:
  Canvas(int32_t w, int32_t h, uint32_t colour) : w_(w), h_(h), px_(size_t(w) * size_t(h), colour) {}

  void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, w_), y1 = std::min(y + h, h_);
    for (int32_t j = y0; j < y1; ++j)
      for (int32_t i = x0; i < x1; ++i) px_[size_t(j) * size_t(w_) + size_t(i)] = c;
  }
  void Set(int32_t x, int32_t y, uint32_t c) { Fill(x, y, 1, 1, c); }

  // A bevel of one-pixel lines: `topLeft` along the top and left edges,
  // `bottomRight` along the bottom and right ones.
  void Bevel(const platform::Rect& r, uint32_t topLeft, uint32_t bottomRight) {
    Fill(r.x, r.y, r.w, 1, topLeft);
    Fill(r.x, r.y, 1, r.h, topLeft);
    Fill(r.x, r.y + r.h - 1, r.w, 1, bottomRight);
    Fill(r.x + r.w - 1, r.y, 1, r.h, bottomRight);
  }

  // Text in the built-in font, `scale` pixels per font pixel; characters
  // without a glyph are blank.
  void Text(std::string_view text, int32_t x, int32_t y, uint32_t c, int32_t scale = 1) {
    for (const char ch : text) {
      const auto code = static_cast<uint8_t>(ch);
      // Only codes 32..175 have built-in glyphs; any other code advances the pen without drawing.
      if (code >= 32 && code <= 175) {
        const uint8_t* glyph = kBuiltinFontGlyphs[code - 32];
        for (int32_t row = 0; row < kGlyphH; ++row)
          for (int32_t col = 0; col < kGlyphW; ++col)
            if (glyph[row] & (0x80 >> col)) Fill(x + col * scale, y + row * scale, scale, scale, c);
      }
      x += kGlyphW * scale;
    }
  }

  // Every pixel of the outline whose coordinates add up to an even number
  // (the dotted frame of the focused button).
  void Dotted(const platform::Rect& r, uint32_t c) {
    for (int32_t i = r.x; i < r.x + r.w; ++i) {
      // Parity of the coordinate sum makes dots alternate along each edge.
      if ((i + r.y) % 2 == 0) Set(i, r.y, c);
      if ((i + r.y + r.h - 1) % 2 == 0) Set(i, r.y + r.h - 1, c);
    }
    for (int32_t j = r.y; j < r.y + r.h; ++j) {
      if ((r.x + j) % 2 == 0) Set(r.x, j, c);
      if ((r.x + r.w - 1 + j) % 2 == 0) Set(r.x + r.w - 1, j, c);
    }
  }

  // The picture grown by `unit` in both directions.
  std::vector<uint32_t> Scaled(int32_t unit) const {
    // Nearest-neighbour enlargement: output pixel (x, y) copies (x / unit, y / unit), so with unit
    // 2 each pixel becomes a 2 x 2 block.
    if (unit == 1) return px_;
    std::vector<uint32_t> out(size_t(w_) * size_t(unit) * size_t(h_) * size_t(unit));
    const size_t outW = size_t(w_) * size_t(unit);
    for (int32_t y = 0; y < h_ * unit; ++y)
      for (size_t x = 0; x < outW; ++x) out[size_t(y) * outW + x] = px_[size_t(y / unit) * size_t(w_) + x / size_t(unit)];
    return out;
  }

 private:
  int32_t w_, h_;
  std::vector<uint32_t> px_;
};

int32_t TextWidth(std::string_view s) { return int32_t(s.size()) * kGlyphW; }

// At least 75 wide; e.g. an 8-character label gives 64 + 24 = 88.
int32_t ButtonWidth(const std::string& label) { return std::max(kButtonMinW, TextWidth(label) + 2 * kPad); }

void DrawIcon(Canvas& c, platform::MessageIcon icon, const platform::Rect& r) {
  using platform::MessageIcon;
  if (icon == MessageIcon::kWarning) {
    // A yellow triangle with a black edge and "!".
    for (int32_t row = 0; row < r.h; ++row) {
      // The half-width grows linearly from 0 at the top to w / 2 at the bottom; each dark span is
      // wider than its yellow span, leaving a dark edge, and rows 0, 1 and the last are all dark.
      const int32_t half = (row * r.w / 2) / r.h;
      c.Fill(r.x + r.w / 2 - half - 1, r.y + row, 2 * half + 2, 1, kDark);
      if (row > 1 && row < r.h - 1) c.Fill(r.x + r.w / 2 - half + 1, r.y + row, 2 * half - 2, 1, 0xFFE000);
    }
    c.Text("!", r.x + r.w / 2 - kGlyphW / 2, r.y + r.h - kGlyphH - 2, kDark);
    return;
  }
  // A disc: red with "X" for a stop, blue with "i" or "?" otherwise.
  const uint32_t disc = icon == MessageIcon::kStop ? 0xE00000 : 0x1050D0;
  // Pixel centres are 2x + 1 half pixels, so all distances are integers; points within d - 2 half
  // pixels of the centre are the fill, the outer one-pixel ring is the dark edge.
  const int64_t d = r.w;  // twice the radius, in half pixels below
  for (int32_t y = 0; y < r.h; ++y)
    for (int32_t x = 0; x < r.w; ++x) {
      const int64_t dx = 2 * x + 1 - d, dy = 2 * y + 1 - d, dist = dx * dx + dy * dy;
      if (dist <= (d - 2) * (d - 2)) c.Set(r.x + x, r.y + y, disc);
      else if (dist <= d * d) c.Set(r.x + x, r.y + y, kDark);
    }
  const char* mark = icon == MessageIcon::kStop ? "X" : icon == MessageIcon::kQuestion ? "?" : "i";
  // The mark is drawn at scale 2, 16 x 32 pixels, so it is offset by one whole glyph from the
  // centre.
  c.Text(mark, r.x + r.w / 2 - kGlyphW, r.y + r.h / 2 - kGlyphH, kLight, 2);
}

void DrawButton(Canvas& c, const platform::Rect& r, const std::string& label, bool focus, bool pressed) {
  platform::Rect face = r;
  if (focus) {  // the dark frame of the button Return presses
    c.Bevel(face, kDark, kDark);
    face = {face.x + 1, face.y + 1, face.w - 2, face.h - 2};
  }
  if (pressed) {
    c.Bevel(face, kShadow, kShadow);
  } else {
    c.Bevel(face, kLight, kDark);
    c.Bevel({face.x + 1, face.y + 1, face.w - 2, face.h - 2}, kFace, kShadow);
  }
  const int32_t shift = pressed ? 1 : 0;
  // The label is centred; a pressed button shifts it one pixel right and down.
  const int32_t tx = r.x + (r.w - TextWidth(label)) / 2 + shift, ty = r.y + (r.h - kGlyphH) / 2 + shift;
  c.Text(label, tx, ty, kText);
  // The first letter, which its key presses, underlined.
  if (!label.empty()) c.Fill(tx, ty + kGlyphH - 2, kGlyphW - 1, 1, kText);
  if (focus) c.Dotted({r.x + 4, r.y + 4, r.w - 8, r.h - 8}, kDark);
}

}  // namespace

std::vector<std::string> WrapMessageText(std::string_view text, size_t maxChars) {
  std::vector<std::string> lines;
  // A limit of 0 is raised to 1 so every cut consumes at least one character.
  maxChars = std::max<size_t>(maxChars, 1);
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string_view rest = text.substr(start, end - start);
    do {
      if (rest.size() <= maxChars) {
        lines.emplace_back(rest);
        break;
      }
      // The last blank at or before maxChars is the cut, and that blank is dropped; e.g. "hello
      // world" at 8 gives "hello" then "world". A blank at position 0 is not used.
      size_t cut = rest.rfind(' ', maxChars);
      const bool atBlank = cut != std::string_view::npos && cut > 0;
      if (!atBlank) cut = maxChars;
      lines.emplace_back(rest.substr(0, cut));
      rest.remove_prefix(atBlank ? cut + 1 : cut);
    } while (!rest.empty());
    if (end >= text.size()) break;
    start = end + 1;
  }
  // A final line end adds no empty line.
  if (lines.size() > 1 && lines.back().empty() && !text.empty() && text.back() == '\n') lines.pop_back();
  return lines;
}

MessageBoxLayout LayOutMessageBox(const platform::MessageBoxRequest& request, int32_t clientWidth,
                                  int32_t clientHeight) {
  MessageBoxLayout l;
  clientWidth = std::max(clientWidth, 1);
  clientHeight = std::max(clientHeight, 1);
  // As large as the window allows for a box of a classic 320 x 240 screen.
  l.unit = std::clamp(std::min(clientWidth / 320, clientHeight / 240), 1, kLargestUnit);
  // The width never falls below the minimum inner width, so the box can outgrow a narrow window;
  // the height has no such floor.
  const int32_t availW = std::max(clientWidth / l.unit - 2 * kMargin, kMinInnerW);
  const int32_t availH = clientHeight / l.unit - 2 * kMargin;

  const bool hasIcon = request.icon != platform::MessageIcon::kNone;
  const int32_t iconPart = hasIcon ? kIconSide + kIconGap : 0;
  int32_t buttonsW = 0;
  for (const platform::MessageBoxButton& b : request.buttons) buttonsW += ButtonWidth(b.label) + kButtonGap;
  // Removes the gap after the last button; with no buttons this leaves -8, which the max over the
  // inner width ignores.
  buttonsW -= kButtonGap;

  const int32_t textRoom = std::max(availW - 2 * kFrame - 2 * kPad - iconPart, kGlyphW);
  l.lines = WrapMessageText(request.text, size_t(textRoom / kGlyphW));
  int32_t textW = 0;
  for (const std::string& line : l.lines) textW = std::max(textW, TextWidth(line));

  // A long title is cut rather than widening the box past the window.
  const int32_t titleW = std::min(TextWidth(request.title) + 2 * 4, availW - 2 * kFrame - 2 * kPad);
  const int32_t innerW = std::max({iconPart + textW, buttonsW, titleW, kMinInnerW});
  l.width = innerW + 2 * kPad + 2 * kFrame;
  // Lines that do not fit under the title and above the buttons are dropped.
  const int32_t fixedH = 2 * kFrame + kTitleH + 3 * kPad + kButtonH;
  // At least one line is kept even when the window is too short for it.
  const int32_t maxLines = std::max<int32_t>((availH - fixedH) / kGlyphH, 1);
  if (int32_t(l.lines.size()) > maxLines) l.lines.resize(size_t(maxLines));
  const int32_t textH = int32_t(l.lines.size()) * kGlyphH;
  const int32_t bodyH = std::max(textH, hasIcon ? kIconSide : 0);
  l.height = fixedH + bodyH;

  l.titleBar = {kFrame, kFrame, l.width - 2 * kFrame, kTitleH};
  const int32_t bodyTop = kFrame + kTitleH + kPad;
  if (hasIcon) l.icon = {kFrame + kPad, bodyTop, kIconSide, kIconSide};
  l.textX = kFrame + kPad + iconPart;
  l.textY = bodyTop + (bodyH - textH) / 2;
  // Buttons form a centred row, each following the previous one's width plus the gap.
  int32_t x = (l.width - buttonsW) / 2;
  const int32_t buttonTop = bodyTop + bodyH + kPad;
  for (const platform::MessageBoxButton& b : request.buttons) {
    l.buttons.push_back({x, buttonTop, ButtonWidth(b.label), kButtonH});
    x += ButtonWidth(b.label) + kButtonGap;
  }
  // A box larger than the window gets a negative x or y.
  l.box = {(clientWidth - l.width * l.unit) / 2, (clientHeight - l.height * l.unit) / 2, l.width * l.unit,
           l.height * l.unit};
  return l;
}

std::vector<uint32_t> DrawMessageBox(const platform::MessageBoxRequest& request, const MessageBoxLayout& l,
                                     int focus, int pressed) {
  Canvas c(l.width, l.height, kFace);
  c.Bevel({0, 0, l.width, l.height}, kFace, kDark);
  c.Bevel({1, 1, l.width - 2, l.height - 2}, kLight, kShadow);
  c.Fill(l.titleBar.x, l.titleBar.y, l.titleBar.w, l.titleBar.h, kTitleBack);
  // The title, cut where the bar ends.
  const size_t titleChars = size_t(std::max(l.titleBar.w - 8, 0) / kGlyphW);
  c.Text(std::string_view(request.title).substr(0, titleChars), l.titleBar.x + 4,
         l.titleBar.y + (l.titleBar.h - kGlyphH) / 2, kTitleText);
  if (l.icon.w > 0) DrawIcon(c, request.icon, l.icon);
  for (size_t i = 0; i < l.lines.size(); ++i) c.Text(l.lines[i], l.textX, l.textY + int32_t(i) * kGlyphH, kText);
  for (size_t i = 0; i < l.buttons.size() && i < request.buttons.size(); ++i)
    DrawButton(c, l.buttons[i], request.buttons[i].label, int(i) == focus, int(i) == pressed);
  return c.Scaled(l.unit);
}

int MessageBoxButtonAt(const MessageBoxLayout& l, int32_t x, int32_t y) {
  if (l.unit <= 0) return -1;
  const int32_t dx = x - l.box.x, dy = y - l.box.y;
  if (dx < 0 || dy < 0) return -1;
  // Converts back to design pixels, the units of the button rectangles; negative offsets were
  // rejected first because truncating division would map pixels just left of or above the box onto
  // design pixel 0.
  const int32_t px = dx / l.unit, py = dy / l.unit;
  for (size_t i = 0; i < l.buttons.size(); ++i) {
    const platform::Rect& b = l.buttons[i];
    if (px >= b.x && px < b.x + b.w && py >= b.y && py < b.y + b.h) return int(i);
  }
  return -1;
}

int MessageBoxButtonForLetter(const platform::MessageBoxRequest& request, int32_t virtualKey) {
  if (virtualKey < 'A' || virtualKey > 'Z') return -1;
  for (size_t i = 0; i < request.buttons.size(); ++i) {
    const std::string& label = request.buttons[i].label;
    // Clearing bit 0x20 upper-cases an ASCII letter, so a label starting with 'y' or 'Y' matches
    // virtual key 'Y'.
    if (!label.empty() && (label[0] & ~0x20) == virtualKey) return int(i);
  }
  return -1;
}

}  // namespace zanth
