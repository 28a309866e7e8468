/*
 * Keeps a 64-entry first-in first-out queue of key codes packed at the front of an array: QueueKey
 * appends, TakeKey removes the front and shifts the rest down, and a full queue drops new codes.
 */
#include "display/key_queue.h"

#include <cstring>

namespace zanth {
namespace {

uint8_t Queue[kKeyQueueSize];
int Count = 0;

}  // namespace

uint32_t LeftButtonUps = 0;
uint32_t RightButtonUps = 0;

void QueueKey(uint8_t code) {
  if (Count < kKeyQueueSize) Queue[Count++] = code;
}

bool TakeKey(uint8_t& code) {
  if (Count == 0) return false;
  code = Queue[0];
  --Count;
  std::memmove(Queue, Queue + 1, size_t(Count));
  return true;
}

int KeyQueueCount() { return Count; }

bool KeyQueueHolds(uint8_t code) { return std::memchr(Queue, code, size_t(Count)) != nullptr; }

void ClearKeyQueue() { Count = 0; }

}  // namespace zanth
