#include "display/window_message_box.h"

#include <vector>

#include "display/message_box_picture.h"
#include "display/window.h"
#include "platform/events.h"
#include "platform/time.h"
#include "platform/window.h"

namespace zanth {
namespace {

class ModalBox {
 public:
  ModalBox(const platform::MessageBoxRequest& request, platform::Window& window)
      : request_(request), window_(window), focus_(request.defaultIndex) {}

  bool answered() const { return answered_; }
  bool quitAsked() const { return quit_; }
  void NoteQuit() { quit_ = true; }
  platform::MessageResult answer() const { return answer_; }

  // Lays the box out for the window as it is now and shows it.
  void Show() {
    int32_t w = 0, h = 0;
    window_.ClientSize(w, h);
    layout_ = LayOutMessageBox(request_, w, h);
    Redraw();
  }

  void Handle(const platform::Event& e, platform::EventSink previous, void* previousContext) {
    using K = platform::EventKind;
    switch (e.kind) {
      case K::kQuit:
        // Answered as by Escape; the program still hears that it must end.
        quit_ = true;
        Answer(request_.escapeIndex >= 0 ? request_.escapeIndex : request_.defaultIndex);
        return;
      case K::kKeyDown: Key(e); return;
      case K::kMouseButtonDown:
        if (e.button == 1) SetPressed(MessageBoxButtonAt(layout_, e.x, e.y));
        return;
      case K::kMouseMove:
        if (held_ >= 0) SetPressed(MessageBoxButtonAt(layout_, e.x, e.y) == held_ ? held_ : -1, false);
        if (previous) previous(e, previousContext);  // the window keeps track of the mouse
        return;
      case K::kMouseButtonUp:
        if (e.button != 1) return;
        if (held_ >= 0 && MessageBoxButtonAt(layout_, e.x, e.y) == held_) return Answer(held_);
        held_ = -1;
        SetPressed(-1, false);
        return;
      case K::kExposed: Show(); return;
      case K::kFocusGained:
      case K::kFocusLost:
        if (previous) previous(e, previousContext);
        return;
      case K::kWindowClose:  // the window's close box waits for the box, as under a modal box
      case K::kKeyUp:
      case K::kCharacter: return;
    }
  }

 private:
  void Key(const platform::Event& e) {
    const int count = int(request_.buttons.size());
    switch (e.virtualKey) {
      case 0x0D:
      case 0x20: return Answer(focus_);
      case 0x1B:
        if (request_.escapeIndex >= 0) Answer(request_.escapeIndex);
        return;
      case 0x09: return MoveFocus((e.modifiers & platform::kModShift) ? -1 : 1);
      case 0x25: return MoveFocus(-1);
      case 0x27: return MoveFocus(1);
      default: break;
    }
    const int lettered = MessageBoxButtonForLetter(request_, e.virtualKey);
    if (lettered >= 0 && lettered < count) Answer(lettered);
  }

  void MoveFocus(int step) {
    const int count = int(request_.buttons.size());
    focus_ = ((focus_ + step) % count + count) % count;
    Redraw();
  }

  // `hold` starts a press (button down); otherwise only the look changes.
  void SetPressed(int button, bool hold = true) {
    if (hold) {
      held_ = button;
      if (button >= 0) focus_ = button;
    }
    if (button == shownPressed_ && !hold) return;
    shownPressed_ = button;
    Redraw();
  }

  void Answer(int button) {
    if (button < 0 || button >= int(request_.buttons.size())) return;
    answer_ = request_.buttons[size_t(button)].result;
    answered_ = true;
  }

  void Redraw() {
    const std::vector<uint32_t> pixels = DrawMessageBox(request_, layout_, focus_, shownPressed_);
    window_.SetOverlay(pixels.data(), layout_.box.x, layout_.box.y, layout_.box.w, layout_.box.h);
    window_.Present(true);
  }

  const platform::MessageBoxRequest& request_;
  platform::Window& window_;
  MessageBoxLayout layout_;
  int focus_;
  int held_ = -1;          // the button the mouse went down on
  int shownPressed_ = -1;  // the button drawn pressed
  bool answered_ = false;
  bool quit_ = false;
  platform::MessageResult answer_ = platform::MessageResult::kOk;
};

struct BoxContext {
  ModalBox* box;
  platform::EventSink previous;
  void* previousContext;
};

void OnBoxEvent(const platform::Event& e, void* context) {
  auto* c = static_cast<BoxContext*>(context);
  if (!c->box->answered()) return c->box->Handle(e, c->previous, c->previousContext);
  // What came with the answer (the character of the key that answered, its
  // release) belongs to the box and is dropped; a quit is passed on later.
  using K = platform::EventKind;
  if (e.kind == K::kQuit) c->box->NoteQuit();
  else if ((e.kind == K::kFocusGained || e.kind == K::kFocusLost) && c->previous) c->previous(e, c->previousContext);
}

}  // namespace

bool AskInDisplayWindow(const platform::MessageBoxRequest& request, platform::MessageResult& answer) {
  platform::Window* window = DisplayPlatformWindow();
  if (!window || request.buttons.empty()) return false;
  ModalBox box(request, *window);
  BoxContext context{&box, nullptr, nullptr};
  context.previous = platform::CurrentEventSink(&context.previousContext);
  platform::SetEventSink(&OnBoxEvent, &context);
  box.Show();
  while (!box.answered()) {
    platform::SleepMs(5);
    platform::PumpEvents();
  }
  platform::SetEventSink(context.previous, context.previousContext);
  window->ClearOverlay();
  window->Present(true);
  if (box.quitAsked()) {
    platform::Event quit;
    quit.kind = platform::EventKind::kQuit;
    platform::PostEvent(quit);
  }
  answer = box.answer();
  return true;
}

}  // namespace zanth
