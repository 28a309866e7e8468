// Commands that wait for the user: keys and clicks, typed lines, the input
// box and the message box.

#include "display/pointer.h"
#include "display/text_output.h"
#include "display/window.h"
#include "platform/message_box.h"
#include "player/commands/commands.h"
#include "player/display_params.h"
#include "player/input_wait.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/variables.h"

namespace zanth {
namespace {

// Takes a software-drawn pointer off the window before a message box or a typed prompt takes over.
// It does nothing when there is no window or the pointer is not drawn in software.
void RemoveDrawnPointer() {
  if (SoftwarePointer && DisplayWindowExists()) RemovePointer();
}

// What INPUTMSGWIN stores for each button.
int32_t StoredResult(platform::MessageResult r) {
  // The stored numbers are the same bits the buttons parameter uses: OK 1, Cancel 2, Yes 4, No 8.
  switch (r) {
    case platform::MessageResult::kOk: return 1;
    case platform::MessageResult::kYes: return 4;
    case platform::MessageResult::kNo: return 8;
    case platform::MessageResult::kCancel: return 2;
  }
  // Any result outside the switch is stored as 2, the same as Cancel.
  return 2;
}

}  // namespace

void Cmd_INPUTCHAR() {
  NeedWindow();
  const std::string variable = NeedVariable();
  SetVariable(variable, WaitForInput(-1));
}

void Cmd_INPUTCHARORDELAY() {
  NeedWindow();
  const std::string variable = NeedVariable();
  const int32_t timeoutMs = NeedNumber();
  SetVariable(variable, WaitForInput(timeoutMs));
}

void Cmd_INPUTMSGWIN() {
  const std::string variable = NeedVariable();
  NeedNumber();  // x and y: numbers that do not place the box
  NeedNumber();
  const int32_t buttons = NeedNumber();
  const std::string text = NeedParameter();
  RemoveDrawnPointer();
  // Bit 2 asks for Cancel, and bit 4 or 8 asks for Yes/No. For example, 6 gives Yes/No/Cancel with
  // a question icon, 2 gives OK/Cancel with a warning, and 0 or 1 gives only OK.
  const bool cancel = buttons & 2, question = buttons & (4 | 8);
  using platform::MessageButtons;
  using platform::MessageIcon;
  const MessageButtons kind = question ? (cancel ? MessageButtons::kYesNoCancel : MessageButtons::kYesNo)
                              : cancel ? MessageButtons::kOkCancel
                                       : MessageButtons::kOk;
  const MessageIcon icon = question ? MessageIcon::kQuestion : cancel ? MessageIcon::kWarning : MessageIcon::kInformation;
  // The box's caption is the current window title, as set by SCREENWINDOWTITLE.
  const platform::MessageResult result = platform::ShowMessageBox(WindowTitle, text, icon, kind);
  StoreNumber(variable, StoredResult(result));
}

void Cmd_INPUTSTR() {
  NeedWindow();
  const std::string variable = NeedVariable();
  const int32_t maximum = NeedNumber();
  const std::string prompt = NeedParameter();
  // The pointer is removed before the prompt is written, so the prompt is not drawn under it.
  RemoveDrawnPointer();
  WriteTextOutput(prompt);
  SetVariable(variable, ReadLine("", maximum));
}

void Cmd_INPUTSTRWIN() {
  NeedWindow();
  const std::string variable = NeedVariable();
  int32_t x = NeedNumber();
  int32_t y = NeedNumber();
  const int32_t maximum = NeedNumber();
  const std::string prompt = NeedParameter();
  // A coordinate of -1 is passed on unmoved. Any other value is shifted by the origin using
  // unsigned addition, so the wrap is defined. For example, x 10 with OriginX 100 becomes 110.
  if (x != -1) x = int32_t(uint32_t(x) + OriginX);
  if (y != -1) y = int32_t(uint32_t(y) + OriginY);
  SetVariable(variable, InputStringWindow(x, y, maximum, prompt));
}

}  // namespace zanth
