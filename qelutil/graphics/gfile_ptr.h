#pragma once
// Owns a graphics reader: closes it when it goes out of scope.
//   GFilePtr g(GFileOpen("film.avi", 1, &settings, "Analyzing", Progress));

#include <memory>

#include "qelutil/graphics/gfile.h"

namespace qel::graphics {

struct GFileCloser {
  void operator()(GFile* g) const { GFileClose(g); }
};
using GFilePtr = std::unique_ptr<GFile, GFileCloser>;

}  // namespace qel::graphics
