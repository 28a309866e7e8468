// Picks a decoder by the first bytes of a file.

#include <cstring>

#include "qelutil/graphics/readers/frame_decoder.h"
#include "platform/paths.h"
#include "qelutil/media/av_input.h"

namespace qel::graphics {
namespace {

class NoPictureDecoder final : public FrameDecoder {
 public:
  explicit NoPictureDecoder(const char* kind) {
    info_.kindName = kind;
    info_.kind = kKindNoPicture;
    info_.frameCount = 0;
  }
  ReadStatus Frame(uint32_t, DecodedFrame&) override { return ReadStatus::Unsupported("the file holds no picture"); }
};

bool HasExtension(const std::string& name, const char* ext) {
  size_t dot = name.rfind('.');
  return dot != std::string::npos && platform::EqualsIgnoringCase(name.substr(dot + 1), ext);
}

}  // namespace

DecoderResult OpenFrameDecoder(std::unique_ptr<ByteSource> source, const std::string& name) {
  uint8_t m[16] = {};
  (void)source->ReadAt(0, m, std::min<uint64_t>(sizeof m, source->size()));  // a short file keeps zeros
  if (m[0] == 'B' && m[1] == 'M') return OpenBmp(std::move(source));
  if (std::memcmp(m, "GIF8", 4) == 0) return OpenGif(std::move(source));
  if (m[0] == 0x89 && m[1] == 'P' && m[2] == 'N' && m[3] == 'G') return OpenPng(std::move(source));
  if (m[0] == 0xFF && m[1] == 0xD8) return OpenJpeg(std::move(source));
  if ((m[0] == 'I' && m[1] == 'I' && m[2] == 42 && m[3] == 0) || (m[0] == 'M' && m[1] == 'M' && m[2] == 0 && m[3] == 42))
    return OpenTiff(std::move(source));
  if (std::memcmp(m, "ZTH2", 4) == 0 || std::memcmp(m, "ZTH4", 4) == 0) return OpenZanthFile(std::move(source), name);
  if (std::memcmp(m, "RIFF", 4) == 0 && std::memcmp(m + 8, "AVI ", 4) == 0) {
    // The AVI reader takes the 8-bit and plain films of its era; what it
    // refuses (compressed video of later codecs) goes to the film reader.
    const std::string* path = source->path();
    const std::string again = path ? *path : std::string();
    DecoderResult avi = OpenAvi(std::move(source));
    if (avi || again.empty()) return avi;
    if (auto reopened = OpenFileSource(again)) {
      if (DecoderResult film = OpenFilm(std::move(reopened))) return film;
    }
    return avi;
  }
  if (std::memcmp(m, "RIFF", 4) == 0 && std::memcmp(m + 8, "WAVE", 4) == 0) return DecoderResult(std::make_unique<NoPictureDecoder>("WAVE"));
  if ((m[4] == 0x11 || m[4] == 0x12) && m[5] == 0xAF) return OpenFlic(std::move(source));
  if (m[0] == 0x0A && m[1] <= 5 && m[2] <= 1) return OpenPcx(std::move(source));
  if (HasExtension(name, "tga") || HasExtension(name, "vda") || HasExtension(name, "icb") || HasExtension(name, "vst"))
    return OpenTga(std::move(source));
  // Last, the film reader, which probes only the containers it takes.
  DecoderResult film = OpenFilm(std::move(source));
  if (film) return film;
  // A container the film reader took but could not read says why; anything else is simply unknown.
  const ReadStatus why = film.status();
  if (why.message().empty() || why.message() == qel::media::kNotAFilm)
    return ReadStatus::Unsupported("the file is not in a graphics format that can be read");
  return why;
}

}  // namespace qel::graphics
