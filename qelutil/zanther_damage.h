#pragma once
// Damaged and cut-short Zanther files in the tools. The tools open Zanther
// files so that what was saved of a damaged file stays usable
// (kZanthOpenSalvage): a file cut short keeps its complete frames, and damage
// inside a frame ends the film before it (or skips to the next restart point).
// They convert the playable frames and say, once, how many those are.

#include <string>

#include "decoder/zanth_seek.h"

namespace qel {

// The open flag the tools add to their own.
inline constexpr uint32_t kToolZantherOpen = kZanthOpenSalvage;
inline constexpr size_t kToolCheckpointBudget = size_t{4} << 20;
// The reason given for a file that does not open even for salvage.
inline constexpr const char* kNothingPlayable = "nothing of it can be played";

// For a handle opened with kZanthOpenSalvage: checks every frame
// (ZanthVerify, so the handle's frame count is final) and returns
// "<name> is damaged (<reason>); <n> frames recovered." when the file is
// damaged, else an empty text. A null handle gives an empty text.
std::string VerifyZantherFile(Zanth* z, const std::string& name);

// What the tools say of the Zanther file at `path`, opened here without sound.
struct ZantherDamage {
  bool damaged = false;
  uint32_t playableFrames = 0;
  std::string warning;  // as VerifyZantherFile gives it; empty for a whole file
};
ZantherDamage ZantherDamageOf(const std::string& path);

}  // namespace qel
