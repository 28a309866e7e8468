// Truncated, corrupted and hostile files of every format give a clear error
// naming the file, and never crash, hang or allocate without bound.

#include <random>

#include "tests/graphics/graphics_fixture.h"
#include "tests/support/zth_writer.h"

namespace gfxtest {
namespace {

// Each instance covers one file extension: Valid builds a well-formed file of that type, and
// ReadsWithError opens a damaged copy through GFile.
class Hostile : public TempFolder, public ::testing::WithParamInterface<const char*> {
 protected:
  // A valid file of the format, as bytes.
  std::vector<uint8_t> Valid(const std::string& ext) {
    // zth movies are built in memory by the test writer rather than by WriteFrames; only the first
    // image carries a palette, and the other two give an empty one.
    if (ext == "zth") {
      zthtest::Movie m;
      m.width = 16;
      m.height = 16;
      std::vector<std::array<uint8_t, 3>> palette(256);
      for (int i = 0; i < 256; ++i) palette[i] = {static_cast<uint8_t>(i % 64), 3, 9};
      for (int i = 0; i < 3; ++i) {
        m.images.push_back(Pattern(16, 16, 40, i).pixels);
        m.palettes.push_back(i == 0 ? palette : std::vector<std::array<uint8_t, 3>>{});
      }
      return zthtest::EncodeMovie(m);
    }
    // Width 21 is odd, so row padding appears in the written file.
    std::vector<Frame> frames = {Pattern(21, 13, 200, 0)};
    // Animated formats get three frames with a palette change on the third, so damaged bytes can
    // also land in later frames and in palette updates.
    const bool animated = ext == "gif" || ext == "png" || ext == "flc" || ext == "avi";
    if (animated) {
      frames.push_back(Pattern(21, 13, 200, 1));
      frames.push_back(Pattern(21, 13, 200, 2));
      frames[2].palette = DistinctPalette(3);
    }
    // Written through the library into the test folder, then read back as raw bytes for damaging.
    EXPECT_TRUE(WriteFrames(Path("valid." + ext), frames));
    return ReadBytes("valid." + ext);
  }

  // Opens and reads the file through; returns whether an error was reported.
  bool ReadsWithError(const std::string& name) {
    // Cleared before opening so the errors checked belong to this file alone.
    ClearReports();
    qel::graphics::GFile* g = qel::graphics::GFileOpen(Path(name).c_str(), qel::graphics::kGFileCopyPalette, nullptr, "", Record);
    int frames = 0;
    if (g) {
      while (qel::graphics::GFileGet(g)) ++frames;
      // A reader may stop early on damaged data, but it must not deliver more frames than it
      // announced.
      EXPECT_LE(frames, g->frameCount);
      qel::graphics::GFileClose(g);
    }
    std::string errors = Errors();
    if (!errors.empty()) {
      // The file's name must appear somewhere in the joined error text.
      EXPECT_NE(errors.find(name), std::string::npos) << errors;
    }
    if (!g) {
      EXPECT_FALSE(errors.empty()) << "a failed open must say why";
    }
    return !errors.empty();
  }
};

TEST_P(Hostile, TruncatedFilesAreReported) {
  const std::string ext = GetParam();
  std::vector<uint8_t> bytes = Valid(ext);
  // With more than 64 bytes, the fixed cuts 0, 5, 17 and 40 are all true truncations.
  ASSERT_GT(bytes.size(), 64u);
  int reported = 0;
  // When the file is under 300 bytes, size()-300 wraps round to a huge size_t, and the check below
  // skips that cut.
  for (size_t cut : {size_t{0}, size_t{5}, size_t{17}, size_t{40}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 300}) {
    if (cut >= bytes.size()) continue;
    std::string name = "cut" + std::to_string(cut) + "." + ext;
    WriteBytes(name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    if (ReadsWithError(name)) ++reported;
  }
  // At least five of up to seven cuts must be reported, which leaves room for two that read
  // without error.
  EXPECT_GE(reported, 5) << ext;
}

TEST_P(Hostile, CorruptedBytesNeverCrash) {
  const std::string ext = GetParam();
  std::vector<uint8_t> bytes = Valid(ext);
  // A fixed seed makes every run damage the same bytes.
  std::mt19937 random(42);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> b = bytes;
    // The rounds cycle through one to eight changed bytes.
    const int flips = 1 + round % 8;
    for (int i = 0; i < flips; ++i) {
      // Headers are where sizes live: hit them more often.
      size_t at = (i & 1) ? random() % std::min<size_t>(b.size(), 128) : random() % b.size();
      b[at] = static_cast<uint8_t>(random());
    }
    std::string name = "bad" + std::to_string(round) + "." + ext;
    WriteBytes(name, b);
    // The result is not checked: the test passes if reading ends without a crash or hang and the
    // naming checks inside hold.
    ReadsWithError(name);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Hostile,
                         ::testing::Values("bmp", "pcx", "tga", "gif", "png", "jpg", "tif", "flc", "avi", "zth"));

// Stores x little-endian at byte offset at, which must leave four bytes in range.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

TEST_F(TempFolder, HugeDimensionsAreRefusedBeforeAllocating) {
  ASSERT_TRUE(WriteFrames(Path("a.bmp"), {Pattern(8, 8, 4, 0)}));
  std::vector<uint8_t> bmp = ReadBytes("a.bmp");
  // Offsets 18 and 22 hold the BMP header's width and height; both become 100000.
  Put32(bmp, 18, 100000);
  Put32(bmp, 22, 100000);
  WriteBytes("huge.bmp", bmp);
  // The open must fail, with an error saying the picture is too large and naming the file.
  EXPECT_EQ(qel::graphics::GFileOpen(Path("huge.bmp").c_str(), 1, nullptr, "", Record), nullptr);
  EXPECT_NE(Errors().find("too large"), std::string::npos) << Errors();
  EXPECT_NE(Errors().find("huge.bmp"), std::string::npos);

  ClearReports();
  ASSERT_TRUE(WriteFrames(Path("a.png"), {Pattern(8, 8, 4, 0)}));
  std::vector<uint8_t> png = ReadBytes("a.png");
  // Offsets 16 and 20 hold the big-endian width and height in the PNG header; both get the same
  // four bytes.
  for (int i = 0; i < 4; ++i) png[16 + i] = png[20 + i] = i == 1 ? 0x80 : 0;  // 32768 x 32768
  WriteBytes("huge.png", png);
  EXPECT_EQ(qel::graphics::GFileOpen(Path("huge.png").c_str(), 1, nullptr, "", Record), nullptr);
  EXPECT_NE(Errors().find("too large"), std::string::npos) << Errors();

  ClearReports();
  ASSERT_TRUE(WriteFrames(Path("a.flc"), {Pattern(8, 8, 4, 0)}));
  std::vector<uint8_t> flc = ReadBytes("a.flc");
  // FLC keeps its frame count in the 16-bit little-endian field at offset 6.
  flc[6] = 0xFF;  // 65535 frames announced, one there
  flc[7] = 0xFF;
  WriteBytes("many.flc", flc);
  EXPECT_EQ(qel::graphics::GFileOpen(Path("many.flc").c_str(), 1, nullptr, "", Record), nullptr);
  // The announced frames cannot fit in the file, so the open must fail with a report that the file
  // is cut short.
  EXPECT_NE(Errors().find("cut short"), std::string::npos) << Errors();
}

// An LZW-packed TIFF page of 64 x 8 pixels that claims 60000 samples a pixel: libtiff
// would size its line buffers from that before decoding anything.
TEST_F(TempFolder, TiffPagesOfAbsurdPixelSizeAreRefused) {
  // One TIFF directory entry, with a count of 1 and the value held inline.
  struct Tag { uint16_t id, type; uint32_t value; };
  const std::vector<Tag> tags = {{256, 3, 64}, {257, 3, 8},     {258, 3, 8}, {259, 3, 5},  {262, 3, 2},
                                 {273, 4, 134}, {277, 3, 60000}, {278, 3, 8}, {279, 4, 16}, {284, 3, 1}};
  // A little-endian TIFF header that points at the directory at offset 8, followed by the two-byte
  // entry count.
  std::vector<uint8_t> tif = {'I', 'I', 42, 0, 8, 0, 0, 0, static_cast<uint8_t>(tags.size()), 0};
  for (const Tag& t : tags) {
    // Each entry is 12 bytes: tag, type, count 1 and the value's low 16 bits; 60000 still fits in
    // those.
    const uint8_t entry[12] = {static_cast<uint8_t>(t.id), static_cast<uint8_t>(t.id >> 8), static_cast<uint8_t>(t.type), 0, 1, 0, 0, 0,
                               static_cast<uint8_t>(t.value), static_cast<uint8_t>(t.value >> 8), 0, 0};
    tif.insert(tif.end(), entry, entry + 12);
  }
  tif.resize(tif.size() + 4 + 16, 0);  // no next page, then the strip
  // The 10 header bytes, 10 entries of 12 bytes and 4 next-offset bytes make 134, which is where
  // the strip offset tag points; the strip adds 16 bytes.
  ASSERT_EQ(tif.size(), 134u + 16u);
  WriteBytes("wide.tif", tif);
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("wide.tif").c_str(), 1, nullptr, "", Record);
  if (g) {
    while (qel::graphics::GFileGet(g)) {
    }
    qel::graphics::GFileClose(g);
  }
  // 60000 samples of 8 bits each give 480000 bits per pixel, and the error must state that figure.
  EXPECT_NE(Errors().find("480000 bits per pixel"), std::string::npos) << Errors();
  EXPECT_NE(Errors().find("wide.tif"), std::string::npos) << Errors();
}

TEST_F(TempFolder, MissingAndUnknownFilesAreNamed) {
  // A missing file must fail with its name in the error.
  EXPECT_EQ(qel::graphics::GFileOpen(Path("absent.bmp").c_str(), 1, nullptr, "", Record), nullptr);
  EXPECT_NE(Errors().find("absent.bmp"), std::string::npos);
  ClearReports();
  // Text bytes with a picture extension must be refused by their content rather than their name.
  WriteBytes("text.bmp", std::vector<uint8_t>(100, 'x'));
  EXPECT_EQ(qel::graphics::GFileOpen(Path("text.bmp").c_str(), 1, nullptr, "", Record), nullptr);
  EXPECT_NE(Errors().find("not in a graphics format"), std::string::npos) << Errors();
}

}  // namespace
}  // namespace gfxtest
