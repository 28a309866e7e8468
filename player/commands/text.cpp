// Commands of text output: writing text on the screen (or to an open print
// job), text blocks, colours, position and the font.

#include "display/bitmap.h"
#include "display/font.h"
#include "display/text_output.h"
#include "display/window.h"
#include "player/commands/commands.h"
#include "player/display_params.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/print_file.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

// One line of text as TEXT writes it.
void WriteLine(const std::string& text) {
  if (PrintFileIsOpen()) {
    PrintWrite(text + "\r\n");
    return;
  }
  PrintText(text);
  PrintText("\n");
}

inline constexpr const char* kBadFont = "  Bad font parameter in command:\r\n    ";

}  // namespace

void Cmd_TEXT() {
  NeedWindow();
  WriteLine(NeedParameter());
}

void Cmd_TEXTNOCR() {
  NeedWindow();
  const std::string text = NeedParameter();
  if (PrintFileIsOpen()) PrintWrite(text);
  else PrintText(text);
}

void Cmd_TEXTBEGIN() {
  std::string line;
  bool atEnd = false;
  while (NextTextBlockLine(line, atEnd)) {
    Trim(line);
    SubstituteVariables(line);
    WriteLine(line);
    Housekeeping();
  }
  // A block that runs into the end of its script ends that script.
  if (atEnd) Interp().RunState = kLeaveScript;
}

void Cmd_TEXTCOLOR() { TextOutput().colour = NeedColour(); }
void Cmd_TEXTBACKCOLOR() { TextOutput().background = NeedColour(); }
void Cmd_TEXTTRANSCOLOR() { TextOutput().transparent = NeedColour(); }

void Cmd_TEXTSETXY() {
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  TextOutput().x = int32_t(uint32_t(x) + OriginX);
  TextOutput().y = int32_t(uint32_t(y) + OriginY);
}

void Cmd_TEXTX() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(uint32_t(TextOutput().x) - OriginX));
}

void Cmd_TEXTY() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, int32_t(uint32_t(TextOutput().y) - OriginY));
}

void Cmd_TEXTFONTFROMBITMAP() {
  const int32_t handle = NeedNumber();
  if (handle == 0) {
    UseBuiltinFont();
    // Up to four sizes may follow; they mean nothing here.
    std::string ignored;
    ParamKind kind = PARAM_NONE;
    for (int i = 0; i < 4 && OptionalParameter(ignored, kind); ++i) {
    }
    return;
  }
  const Bitmap* bitmap = BitmapFromHandle(handle);
  if (!bitmap) ScriptErrorLine(kBadFrame);
  const int32_t width = NeedNumber();
  const int32_t height = NeedNumber();
  const int32_t first = NeedNumber();
  const int32_t last = NeedNumber();
  if (!SetFontFromBitmap(*bitmap, width, height, first, last)) ScriptErrorLine(kBadFont);
}

void Cmd_BITMAPTEXT() {
  Bitmap& bitmap = NeedBitmap();
  const int32_t x = NeedNumber();
  const int32_t y = NeedNumber();
  const std::string text = NeedParameter();
  DrawTextString(text, bitmap.pixels.data(), bitmap.width, bitmap.width, bitmap.height, x, y);
}

}  // namespace zanth
