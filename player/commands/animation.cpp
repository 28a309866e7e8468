// Commands on animations: slots opened by the script and stepped frame by
// frame, and ANIMATIONPLAY's one-command player.

#include "decoder/zanth.h"
#include "display/animation.h"
#include "display/bitmap.h"
#include "display/window.h"
#include "player/commands/commands.h"
#include "player/display_params.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/title_view.h"
#include "player/variables.h"

namespace zanth {
namespace {

// The film a script names, with the native path the title's naming rule
// finds for it.
AnimationFile FilmNamed(const std::string& name) {
  // The script name gets the animation extension and is resolved for reading through the
  // interpreter's title view.
  return {name, Interp().view.ResolvePath(WithAnimationExtension(name), PathUse::kRead)};
}

}  // namespace

void Cmd_ANIMATIONOPEN() {
  const std::string variable = NeedVariable();
  const int32_t flags = NeedNumber();
  const std::string name = NeedParameter();
  // Parameters are read in script order: variable, flags, name.
  const int slot = OpenAnimation(FilmNamed(name), uint32_t(flags));
  // A failed open stores 0; otherwise the slot is stored offset by kAnimationHandleBase.
  StoreNumber(variable, slot < 0 ? 0 : kAnimationHandleBase + slot);
}

void Cmd_ANIMATIONCLOSE() {
  int slot = 0;
  NeedAnimation(slot);
  CloseAnimation(slot);
}

void Cmd_ANIMATIONPLAY() {
  const std::string variable = NeedVariable();
  int32_t x = NeedNumber();
  int32_t y = NeedNumber();
  const int32_t passes = NeedNumber();
  const int32_t flags = NeedNumber();
  const std::string name = NeedNonEmptyParameter();
  // A window is required unless kPlayNoVideo is set.
  if (!(flags & kPlayNoVideo)) NeedWindow();
  // Coordinates of -1 are passed on unchanged; others are shifted by the script origin.
  if (x != -1) x += int32_t(OriginX);
  if (y != -1) y += int32_t(OriginY);
  // The variable gets 1 when PlayAnimation reports success, else 0.
  StoreNumber(variable, PlayAnimation(FilmNamed(name), x, y, passes, uint32_t(flags)) ? 1 : 0);
}

void Cmd_ANIMATIONADVANCE() { AdvanceAnimation(NeedAnimation(), true); }

void Cmd_ANIMATIONADVANCENOPALETTE() { AdvanceAnimation(NeedAnimation(), false); }

void Cmd_ANIMATIONDELAY() { AnimationDelay(NeedAnimation()); }

void Cmd_ANIMATIONSTILLDELAY() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(ZanthNotYetDue(NeedAnimation().handle.get())));
}

void Cmd_ANIMATIONGOTO() {
  AnimationSlot& a = NeedAnimation();
  const int32_t frame = NeedNumber();
  ZanthSoundEnable(a.handle.get(), 0);
  ZanthSeek(a.handle.get(), uint32_t(frame));
  ZanthSoundEnable(a.handle.get(), 1);
}

// Going back to the start seeks to frame 1.
void Cmd_ANIMATIONBACKTOSTART() { ZanthSeek(NeedAnimation().handle.get(), 1); }

void Cmd_ANIMATIONTOSCREEN() {
  // The window is checked before any parameter is read, then the slot and position are read in
  // script order.
  NeedWindow();
  AnimationSlot& a = NeedAnimation();
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  AnimationToScreen(a, x, y);
}

void Cmd_ANIMATIONTOBITMAP() {
  AnimationSlot& a = NeedAnimation();
  int slot = 0;
  NeedBitmap(slot);
  AnimationToBitmap(a, slot);
}

void Cmd_ANIMATIONLOADTOBITMAP() {
  const std::string name = NeedParameter();
  const ZanthHandle z = OpenAnimationForBitmaps(FilmNamed(name));
  // When the film does not open, every listed variable still gets 0, which also uses up the
  // parameter list.
  if (!z) {
    do {
      StoreNumber(NeedVariable(), 0);
    } while (!ParamListEnded());
    return;
  }
  // Starts at -1 and is passed to each load of this command.
  int decodeSlot = -1;
  do {
    const std::string variable = NeedVariable();
    // ParamListEnded() after the variable tells the load whether this is the last variable asked
    // for.
    const int slot = LoadFrameToBitmap(z.get(), decodeSlot, ParamListEnded());
    // A load that fails stores 0 for that variable; the rest carry on.
    StoreNumber(variable, slot < 0 ? 0 : kBitmapHandleBase + slot);
  } while (!ParamListEnded());
}

void Cmd_ANIMATIONFRAMES() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(NeedAnimation().handle->header.frameCount));
}

void Cmd_ANIMATIONWIDTH() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(NeedAnimation().handle->header.width));
}

void Cmd_ANIMATIONHEIGHT() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(NeedAnimation().handle->header.height));
}

// Keeps the low 7 bits and multiplies by 8192: 3 gives 24576, and 200 becomes 72 and gives 589824.
void Cmd_ANIMATIONTRACKS() { AnimationTracks = uint32_t(NeedNumber() & 127) * 8192; }

void Cmd_ANIMATIONLIST() {
  NeedWindow();
  std::vector<std::string> lines;
  // Empty slots are skipped; each open one gives a line with its handle, name and frame size.
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    const AnimationSlot* a = AnimationInSlot(slot);
    if (!a) continue;
    lines.push_back("Number: " + NumberToText(kAnimationHandleBase + slot) + "  Name: " + a->name +
                    "  Width: " + NumberToText(int32_t(a->handle->header.width)) +
                    "  Height: " + NumberToText(int32_t(a->handle->header.height)));
  }
  WriteListing(lines.data(), lines.size());
}

}  // namespace zanth
