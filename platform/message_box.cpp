#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/events.h"

namespace platform {
namespace {

std::string WithUnixLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

struct ButtonSpec {
  MessageResult result;
  const char* label;
};

std::vector<ButtonSpec> ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return {{MessageResult::kOk, "OK"}};
    case MessageButtons::kOkCancel: return {{MessageResult::kOk, "OK"}, {MessageResult::kCancel, "Cancel"}};
    case MessageButtons::kYesNo: return {{MessageResult::kYes, "Yes"}, {MessageResult::kNo, "No"}};
    case MessageButtons::kYesNoCancel:
      return {{MessageResult::kYes, "Yes"}, {MessageResult::kNo, "No"}, {MessageResult::kCancel, "Cancel"}};
  }
  return {{MessageResult::kOk, "OK"}};
}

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

}  // namespace

void SetMessageBoxObserver(MessageBoxObserver observer) { Observer() = observer; }

std::string FormatHeadlessMessageBox(std::string_view title, std::string_view text) {
  std::string out = "[message box] ";
  out += title;
  out += "\n";
  out += WithUnixLineEnds(text);
  if (out.empty() || out.back() != '\n') out += "\n";
  out += "[end message box]\n";
  return out;
}

MessageResult ShowMessageBox(std::string_view title, std::string_view text, MessageIcon icon,
                             MessageButtons buttons, int defaultIndex) {
  std::vector<ButtonSpec> specs = ButtonsOf(buttons);
  if (defaultIndex < 0 || defaultIndex >= static_cast<int>(specs.size())) defaultIndex = 0;
  if (Observer()) return Observer()(title, text);

  // A scripted answer takes the place of the user (tests, batch runs): the
  // box is written out as a headless box is, and not shown.
  std::string answer;
  if (TakeScriptedBoxAnswer(answer)) {
    std::string block = FormatHeadlessMessageBox(title, text);
    std::fwrite(block.data(), 1, block.size(), stderr);
    for (const ButtonSpec& b : specs) {
      std::string label = b.label;
      for (char& c : label) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
      if (label == answer) return b.result;
    }
    std::fprintf(stderr, "ZANTH_EVENTS: the box has no button '%s'; its default answers\n", answer.c_str());
    std::fflush(stderr);
    return specs[defaultIndex].result;
  }

  if (ActiveBackend() == Backend::kSdl) {
    std::string titleText(title);
    std::string bodyText = WithUnixLineEnds(text);
    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    for (size_t i = 0; i < specs.size(); ++i) {
      Uint32 flags = 0;
      if (static_cast<int>(i) == defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (specs[i].result == MessageResult::kCancel || (specs.size() == 1))
        flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      sdlButtons.push_back({flags, static_cast<int>(specs[i].result), specs[i].label});
    }
    SDL_MessageBoxData data{};
    data.flags = SdlFlags(icon);
    data.title = titleText.c_str();
    data.message = bodyText.c_str();
    data.numbuttons = static_cast<int>(sdlButtons.size());
    data.buttons = sdlButtons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) == 0) {
      if (pressed >= 0) return static_cast<MessageResult>(pressed);
      // Closed without a button: the escape default answers, as the old boxes did.
      for (const SDL_MessageBoxButtonData& b : sdlButtons)
        if (b.flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT) return static_cast<MessageResult>(b.buttonid);
      return specs[defaultIndex].result;
    }
    // SDL could not show the box: fall through to the text form.
  }

  std::string block = FormatHeadlessMessageBox(title, text);
  std::fwrite(block.data(), 1, block.size(), stderr);
  std::fflush(stderr);
  return specs[defaultIndex].result;
}

}  // namespace platform
