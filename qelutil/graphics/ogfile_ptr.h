#pragma once
// Owns a graphics writer. A writer that goes out of scope unfinished is
// closed without keeping its output (what it wrote is removed); a finished
// run hands it to OGFileFinish, which says whether the output was kept.
//   OGFilePtr w(OGFileCreate(...));
//   ... OGFilePut(w.get(), pixels, palette) ...
//   if (!OGFileFinish(w, !stopped)) ...

#include <memory>

#include "qelutil/graphics/ogfile.h"

namespace qel::graphics {

struct OGFileDiscarder {
  void operator()(OGFile* w) const { OGFileClose(w, false); }
};
using OGFilePtr = std::unique_ptr<OGFile, OGFileDiscarder>;

// Closes the writer, keeping its output when `keep`; true when the output was kept.
inline bool OGFileFinish(OGFilePtr& w, bool keep) { return OGFileClose(w.release(), keep); }

}  // namespace qel::graphics
