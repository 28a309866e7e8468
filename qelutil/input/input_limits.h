#pragma once
// How much an input may ask of us: the frames of one film, and the files of a
// series or list (every file holds at least one frame). Readers refuse more
// before they allocate for it.

#include <cstdint>

namespace qel::input {

constexpr uint32_t kMaxFrames = 200000;

}  // namespace qel::input
