#pragma once
// The keyboard queue the window fills and input commands read, and the
// mouse-button release counters.
//
// Codes: characters as typed (Latin-1; Escape 27, Return 13, Tab 9,
// Backspace 8, Ctrl+letter 1..26, Shift+Tab 0x89); F1..F10 0xD0..0xD9, with
// Shift 0xDA..0xE3, with Ctrl 0xE4..0xED; Alt+F1..F9 0xEE..0xF6, Alt+F10
// 0xF7; PageUp, PageDown, End, Home, Left, Up, Right, Down 0xA1..0xA8;
// Insert 0xAD, Delete 0xAE; the window's close box 0xF1.

#include <cstdint>

namespace zanth {

constexpr int kKeyQueueSize = 64;
constexpr uint8_t kKeyCloseBox = 0xF1;
constexpr uint8_t kKeyEscape = 27;

// Appends a code; dropped when 64 are waiting.
void QueueKey(uint8_t code);
// Takes the oldest code; false when none waits.
bool TakeKey(uint8_t& code);
int KeyQueueCount();
// True when `code` waits in the queue (it stays there).
bool KeyQueueHolds(uint8_t code);
void ClearKeyQueue();

extern uint32_t LeftButtonUps;
extern uint32_t RightButtonUps;

}  // namespace zanth
