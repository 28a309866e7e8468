/*
 * Asks the user a question in a box and returns the answer, trying several ways to ask in a fixed
 * order. MakeMessageBoxRequest turns the arguments into one request (normalised text, buttons,
 * Return and Escape indices), and the default button's result is the answer whenever nobody
 * answers. An installed observer answers first, then a scripted answer, then SDL's system box,
 * then the window layer's box, and finally a text block on stderr. The observer and the window box
 * live in function-local statics that the two setters overwrite; null means none is installed.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/events.h"

namespace platform {
namespace {

// Drops only a '\r' that directly precedes '\n'; a lone '\r' stays, so "a\r\nb\r" becomes
// "a\nb\r".
std::string WithUnixLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// The order here is the left-to-right order of the buttons; a value outside the enum gets a single
// OK.
std::vector<MessageBoxButton> ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return {{MessageResult::kOk, "OK"}};
    case MessageButtons::kOkCancel: return {{MessageResult::kOk, "OK"}, {MessageResult::kCancel, "Cancel"}};
    case MessageButtons::kYesNo: return {{MessageResult::kYes, "Yes"}, {MessageResult::kNo, "No"}};
    case MessageButtons::kYesNoCancel:
      return {{MessageResult::kYes, "Yes"}, {MessageResult::kNo, "No"}, {MessageResult::kCancel, "Cancel"}};
  }
  return {{MessageResult::kOk, "OK"}};
}

// Question shares the information icon; kNone gives flags 0, so SDL shows no icon.
Uint32 SdlFlags(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kStop: return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::kWarning: return SDL_MESSAGEBOX_WARNING;
    case MessageIcon::kInformation:
    case MessageIcon::kQuestion: return SDL_MESSAGEBOX_INFORMATION;
    case MessageIcon::kNone: break;
  }
  return 0;
}

MessageBoxObserver& Observer() {
  static MessageBoxObserver observer = nullptr;
  return observer;
}

WindowMessageBox& WindowBox() {
  static WindowMessageBox show = nullptr;
  return show;
}

// SDL's own box; false when it cannot be shown.
bool ShowSystemBox(const MessageBoxRequest& r, MessageResult& answer) {
  std::vector<SDL_MessageBoxButtonData> sdlButtons;
  for (size_t i = 0; i < r.buttons.size(); ++i) {
    Uint32 flags = 0;
    // One button can carry both flags: a lone OK has default 0 and escape 0.
    if (static_cast<int>(i) == r.defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (static_cast<int>(i) == r.escapeIndex) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    // The button id is the MessageResult's number, so the pressed id casts straight back to a
    // result.
    sdlButtons.push_back({flags, static_cast<int>(r.buttons[i].result), r.buttons[i].label.c_str()});
  }
  SDL_MessageBoxData data{};
  data.flags = SdlFlags(r.icon);
  data.title = r.title.c_str();
  data.message = r.text.c_str();
  data.numbuttons = static_cast<int>(sdlButtons.size());
  data.buttons = sdlButtons.data();
  int pressed = -1;
  // A nonzero return means SDL could not show the box; returning false lets the caller try the
  // window's box.
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  // Closed without a button: the escape default answers, as the old boxes did.
  if (pressed >= 0) answer = static_cast<MessageResult>(pressed);
  else answer = r.buttons[size_t(r.escapeIndex >= 0 ? r.escapeIndex : r.defaultIndex)].result;
  return true;
}

}  // namespace

void SetMessageBoxObserver(MessageBoxObserver observer) { Observer() = observer; }

void SetWindowMessageBox(WindowMessageBox show) { WindowBox() = show; }

MessageBoxRequest MakeMessageBoxRequest(std::string_view title, std::string_view text, MessageIcon icon,
                                        MessageButtons buttons, int defaultIndex) {
  MessageBoxRequest r;
  r.title = title;
  r.text = WithUnixLineEnds(text);
  r.icon = icon;
  r.buttons = ButtonsOf(buttons);
  const int count = static_cast<int>(r.buttons.size());
  // An out-of-range index falls back to the first button; for example, 5 on a Yes/No box (count 2)
  // gives 0.
  r.defaultIndex = defaultIndex >= 0 && defaultIndex < count ? defaultIndex : 0;
  // Escape means Cancel; a box with one button lets Escape press it. Yes/No
  // boxes have no escape: the question must be answered.
  for (int i = 0; i < count; ++i)
    if (r.buttons[size_t(i)].result == MessageResult::kCancel) r.escapeIndex = i;
  if (count == 1) r.escapeIndex = 0;
  return r;
}

std::string FormatHeadlessMessageBox(std::string_view title, std::string_view text) {
  std::string out = "[message box] ";
  out += title;
  out += "\n";
  out += WithUnixLineEnds(text);
  // The title line always ends in "\n", so empty text adds no blank line; text "hi" gains one
  // "\n".
  if (out.empty() || out.back() != '\n') out += "\n";
  out += "[end message box]\n";
  return out;
}

MessageResult ShowMessageBox(std::string_view title, std::string_view text, MessageIcon icon,
                             MessageButtons buttons, int defaultIndex) {
  const MessageBoxRequest request = MakeMessageBoxRequest(title, text, icon, buttons, defaultIndex);
  // Computed first, so every path that gets no answer returns the default button's result.
  const MessageResult fallback = request.buttons[size_t(request.defaultIndex)].result;
  // The observer gets the caller's title and text, not the normalised ones.
  if (Observer()) return Observer()(title, text);

  // A scripted answer takes the place of the user (tests, batch runs): the
  // box is written out as a headless box is, and not shown.
  std::string answer;
  if (TakeScriptedBoxAnswer(answer)) {
    std::string block = FormatHeadlessMessageBox(title, text);
    std::fwrite(block.data(), 1, block.size(), stderr);
    for (const MessageBoxButton& b : request.buttons) {
      std::string label = b.label;
      // Only the labels are lowercased (ASCII), so the answer "yes" matches Yes but "YES" matches
      // nothing.
      for (char& c : label) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
      if (label == answer) return b.result;
    }
    std::fprintf(stderr, "ZANTH_EVENTS: the box has no button '%s'; its default answers\n", answer.c_str());
    std::fflush(stderr);
    return fallback;
  }

  // Other backends skip both graphical boxes and write the stderr block.
  if (ActiveBackend() == Backend::kSdl) {
    MessageResult result = fallback;
    // The result starts as the fallback and is overwritten only when a box was actually shown.
    if (ShowSystemBox(request, result)) return result;
    // The system cannot show a box here: the window draws its own.
    if (WindowBox() && WindowBox()(request, result)) return result;
  }

  std::string block = FormatHeadlessMessageBox(title, text);
  std::fwrite(block.data(), 1, block.size(), stderr);
  std::fflush(stderr);
  return fallback;
}

}  // namespace platform
