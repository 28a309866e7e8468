/*
 * Supplies the scalar video decoders by instantiating the shared run loop with the plain block
 * kernels.
 */
#include "decoder/video_decode.h"

#include "decoder/video_decode_impl.h"
#include "decoder/video_kernels_scalar.h"

namespace zanth {

const VideoDecoderTable& ScalarVideoDecoders() {
  // Built once on the first call; later calls return this same table.
  static const VideoDecoderTable table = video_detail::MakeTable<video_detail::ScalarKernels>();
  return table;
}

}  // namespace zanth
