#pragma once
// Parameter conventions of the display commands: bitmap and animation
// handles, the window check, listings.

#include <cstdint>
#include <string>

namespace zanth {

struct Bitmap;
struct AnimationSlot;

inline constexpr const char* kBadFrame = "  Bad frame parameter:\r\n    ";
inline constexpr const char* kBadAnimation = "  Bad animation parameter:\r\n    ";

// A number naming a bitmap (9000..9127, filled); else "Bad frame parameter".
Bitmap& NeedBitmap();
// Its slot as well.
Bitmap& NeedBitmap(int& slot);
// A number naming an open animation (3000..3031); else "Bad animation parameter".
AnimationSlot& NeedAnimation();
AnimationSlot& NeedAnimation(int& slot);
// Stops the script when there is no window.
void NeedWindow();
// A colour or key: the number modulo 256.
uint8_t NeedColour();
// Writes listing lines to the debug file (when open) or the screen.
void WriteListing(const std::string* lines, size_t count);

}  // namespace zanth
