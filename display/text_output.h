#pragma once
// Drawing text with the current font (display/font.h) and the text colours
// and position of display/window.h (TextOutput()).
//
// Colours: while neither the text colour nor the background equals the
// transparent colour, set bits get the text colour and clear bits the
// background; when only the background equals it, only set bits are drawn;
// when the text colour equals it, only clear bits are drawn (with the
// background colour).

#include <cstdint>
#include <string_view>

namespace zanth {

// Renders the text into an 8-bit picture of width x height (rows `pitch`
// bytes apart) with its top-left at (x, y), characters side by side one cell
// apart. Pixels that would fall outside the picture are not drawn.
void DrawTextString(std::string_view text, uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                    int64_t x, int64_t y);

// Writes at the text position of the screen, as a simple terminal would but
// without scrolling or wrapping:
// - a text starting with "\n" starts the next line (the position goes to the
//   left edge of the origin, one cell lower) when a further line fits below
//   the current one; otherwise nothing changes. The rest is ignored.
// - a text starting with "\b" moves one cell left (not below 0) and clears
//   that cell with the background colour. The rest is ignored.
// - any other text is cut to the characters that fit before the right edge,
//   drawn over what the screen shows, and the position moves past it.
// Returns the number of characters drawn. Nothing without a window.
size_t PrintText(std::string_view text);

}  // namespace zanth
