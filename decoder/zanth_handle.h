#pragma once
// The one owner of a decoder handle: it closes the handle (ZanthClose) when
// it goes out of scope, and moves but never copies.
//
//   ZanthHandle z(ZanthOpen("film.zth", kZanthOpenAllTracks));
//   if (!z) ...;
//   ZanthDecodeFrame(z.get());
//
// Closing plays out the sound still queued; a caller that needs that to
// happen at a given point (before writing what the sound device got, say)
// calls reset() there.

#include <memory>

#include "decoder/zanth.h"

struct ZanthCloser {
  void operator()(Zanth* z) const { ZanthClose(z); }
};
using ZanthHandle = std::unique_ptr<Zanth, ZanthCloser>;
