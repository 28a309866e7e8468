// Animated inputs give their frames and frame times: GIF (as gifsicle
// optimises it: sub-rectangles, transparency), animated PNG, AVI (8-bit,
// 24-bit, RLE8, sound) and Zanther files.

#include <cstdlib>
#include <cstring>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "tests/graphics/graphics_fixture.h"
#include "qelutil/input/avi_audio.h"
#include "tests/support/zth_writer.h"

namespace gfxtest {
namespace {

// Three frames; the later ones change only a small area, so an optimiser
// codes them as sub-rectangles with transparency.
std::vector<Frame> SmallChanges() {
  Frame a = Pattern(40, 30, 64, 0);
  Frame b = a, c = a;
  // Pixel (x, y) is pixels[y*40 + x]; b recolours a 12 by 7 block at x 8..19, y 5..11 to the
  // values 78..89.
  for (int y = 5; y < 12; ++y)
    for (int x = 8; x < 20; ++x) b.pixels[y * 40 + x] = static_cast<uint8_t>(70 + x);
  // c starts from b, so it keeps b's block and adds an 8 by 5 block of 100 at x 30..37, y 20..24.
  c = b;
  for (int y = 20; y < 25; ++y)
    for (int x = 30; x < 38; ++x) c.pixels[y * 40 + x] = 100;
  return {a, b, c};
}

class Animations : public TempFolder {
 protected:
  // Each frame goes to its own one-frame GIF, and then one gifsicle command joins them through the
  // shell. The delays are in hundredths of a second, and at most three frames can be given.
  std::string OptimisedGif(const std::vector<Frame>& frames) {
    std::string command = "gifsicle -O2 --no-warnings";
    const int delays[] = {10, 20, 30};
    for (size_t i = 0; i < frames.size(); ++i) {
      std::string name = Path("f" + std::to_string(i) + ".gif");
      EXPECT_TRUE(WriteFrames(name, {frames[i]}));
      command += " -d " + std::to_string(delays[i]) + " " + name;
    }
    command += " > " + Path("anim.gif");
    EXPECT_EQ(std::system(command.c_str()), 0);
    return Path("anim.gif");
  }
};

TEST_F(Animations, OptimisedGifGivesWholeFramesAndTheirDelays) {
  std::vector<Frame> frames = SmallChanges();
  std::string gif = OptimisedGif(frames);
  qel::graphics::GFile* g = qel::graphics::GFileOpen(gif.c_str(), qel::graphics::kGFileCopyPalette, nullptr, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->frameCount, 3);
  EXPECT_EQ(g->frameRate, 100);  // the first frame's time
  // GIF delays of 10, 20 and 30 hundredths are 0.1, 0.2 and 0.3 s, which in 10-microsecond units
  // are 10000, 20000 and 30000.
  const uint32_t delays[] = {10000, 20000, 30000};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(qel::graphics::GFileGet(g), 0) << Errors();
    EXPECT_EQ(g->frameDelay10us, delays[i]);
    // The optimiser may renumber the colours; what shows must not change.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(0, std::memcmp(&g->palette[g->pixels[y * g->rowWidth + x] * 3],
                                 &frames[i].palette[frames[i].pixels[y * 40 + x] * 3], 3))
            << "frame " << i << " at " << x << "," << y;
  }
  EXPECT_EQ(qel::graphics::GFileGet(g), 0);
  qel::graphics::GFileClose(g);
}

TEST_F(Animations, AdjustedRateRepeatsFramesByTheirTimes) {
  std::vector<Frame> frames = SmallChanges();
  std::string gif = OptimisedGif(frames);
  qel::graphics::GFileSettings settings;
  std::string line = "/A10";
  // "/A10" must be accepted before the settings reach ReadFrames; the same settings go to
  // GFileOpen below.
  ASSERT_TRUE(qel::graphics::GFileCommandLine(line, settings));
  std::vector<Frame> back = ReadFrames(gif, qel::graphics::kGFileCopyPalette, &settings);
  // 0.1 s, 0.2 s and 0.3 s at ten frames a second: a, b, b, c, c, c.
  ASSERT_EQ(back.size(), 6u) << Errors();
  const int expected[] = {0, 1, 1, 2, 2, 2};
  for (int i = 0; i < 6; ++i)
    for (size_t p = 0; p < back[i].pixels.size(); ++p)
      ASSERT_EQ(0, std::memcmp(&back[i].palette[back[i].pixels[p] * 3],
                               &frames[expected[i]].palette[frames[expected[i]].pixels[p] * 3], 3))
          << "frame " << i << " pixel " << p;

  qel::graphics::GFile* g = qel::graphics::GFileOpen(gif.c_str(), qel::graphics::kGFileCopyPalette, &settings, "", Record);
  ASSERT_NE(g, nullptr);
  // The opened file still reports the first frame's time as its rate, while rateNumerator holds
  // the chosen ten frames a second.
  EXPECT_EQ(g->frameRate, 100);
  EXPECT_EQ(g->rateNumerator, 10u);
  qel::graphics::GFileClose(g);
}

TEST_F(Animations, AnimatedPngKeepsEachFramesDelay) {
  std::vector<Frame> frames = SmallChanges();
  // The delays 5000, 12000 and 40000 are 0.05, 0.12 and 0.4 s in 10-microsecond units.
  ASSERT_TRUE(WriteFrames(Path("a.png"), frames, 10, qel::graphics::kOGFileOverwrite, {5000, 12000, 40000}));
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("a.png").c_str(), qel::graphics::kGFileCopyPalette, nullptr, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->kindName, "PNG");
  const uint32_t delays[] = {5000, 12000, 40000};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(qel::graphics::GFileGet(g), 0);
    EXPECT_EQ(g->frameDelay10us, delays[i]);
    // Row 7 is compared by index, not by colour, so the PNG path must give back the written
    // indices unchanged.
    EXPECT_EQ(0, std::memcmp(g->pixels + 7 * g->rowWidth, &frames[i].pixels[7 * 40], 40));
  }
  qel::graphics::GFileClose(g);
}

// ---- AVI files built chunk by chunk ----

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  // Little-endian, lowest byte first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// A RIFF chunk is a four-byte id, the data length without padding, and the data. One zero byte
// follows an odd length so the next chunk starts on an even offset.
void Chunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& data) {
  v.insert(v.end(), id, id + 4);
  Put32(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  if (data.size() & 1) v.push_back(0);
}
// The size counts the four-byte type and the body but not the tag and size themselves; with tag
// "RIFF" and type "AVI " it makes the whole file.
std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& body, const char* tag = "LIST") {
  std::vector<uint8_t> v(tag, tag + 4);
  Put32(v, static_cast<uint32_t>(body.size() + 4));
  v.insert(v.end(), type, type + 4);
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

struct AviSpec {
  int width = 0, height = 0, bits = 8;
  uint32_t compression = 0;
  // The palette holds RGB triples for 256 entries. BuildAvi writes it in the file's blue, green,
  // red, zero order, and only for 8-bit pictures.
  std::array<uint8_t, 768> palette{};
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::vector<uint8_t>> sound;  // 16-bit mono 22050 Hz chunks
};

std::vector<uint8_t> BuildAvi(const AviSpec& s) {
  std::vector<uint8_t> strh;
  strh.insert(strh.end(), {'v', 'i', 'd', 's', 'D', 'I', 'B', ' '});
  // The 56-byte stream header holds type and handler, three zero words, then scale 1 and rate 15
  // (15 frames a second), then seven zero words.
  Put32(strh, 0); Put32(strh, 0); Put32(strh, 0);
  Put32(strh, 1);   // scale
  Put32(strh, 15);  // rate
  for (int i = 0; i < 7; ++i) Put32(strh, 0);
  std::vector<uint8_t> strf;
  // A 40-byte bitmap header: size, width, height, one plane, bits per pixel, compression, then
  // five zero words.
  Put32(strf, 40); Put32(strf, static_cast<uint32_t>(s.width)); Put32(strf, static_cast<uint32_t>(s.height));
  Put16(strf, 1); Put16(strf, static_cast<uint32_t>(s.bits)); Put32(strf, s.compression);
  for (int i = 0; i < 5; ++i) Put32(strf, 0);
  if (s.bits == 8)
    for (int i = 0; i < 256; ++i) {
      strf.push_back(s.palette[i * 3 + 2]); strf.push_back(s.palette[i * 3 + 1]); strf.push_back(s.palette[i * 3]); strf.push_back(0);
    }
  std::vector<uint8_t> strl, hdrl, movi;
  Chunk(strl, "strh", strh);
  Chunk(strl, "strf", strf);
  std::vector<uint8_t> avih(56, 0);
  Chunk(hdrl, "avih", avih);
  std::vector<uint8_t> l = List("strl", strl);
  hdrl.insert(hdrl.end(), l.begin(), l.end());
  if (!s.sound.empty()) {
    std::vector<uint8_t> ah, af, astrl;
    ah.insert(ah.end(), {'a', 'u', 'd', 's', 0, 0, 0, 0});
    ah.resize(56, 0);
    // PCM format 1, one channel, 22050 samples a second, 44100 bytes a second (22050 × 2),
    // two-byte blocks, 16 bits.
    Put16(af, 1); Put16(af, 1); Put32(af, 22050); Put32(af, 44100); Put16(af, 2); Put16(af, 16);
    Chunk(astrl, "strh", ah);
    Chunk(astrl, "strf", af);
    std::vector<uint8_t> al = List("strl", astrl);
    hdrl.insert(hdrl.end(), al.begin(), al.end());
  }
  // Frame i's picture chunk is followed by sound chunk i, so sound chunks past the last frame are
  // not written.
  for (size_t i = 0; i < s.frames.size(); ++i) {
    Chunk(movi, "00dc", s.frames[i]);
    if (i < s.sound.size()) Chunk(movi, "01wb", s.sound[i]);
  }
  std::vector<uint8_t> body = List("hdrl", hdrl);
  std::vector<uint8_t> m = List("movi", movi);
  body.insert(body.end(), m.begin(), m.end());
  return List("AVI ", body, "RIFF");
}

TEST_F(TempFolder, Avi24BitFramesAreReducedToTheirColours) {
  AviSpec s;
  s.width = 6;
  s.height = 2;
  s.bits = 24;
  // Bottom-up rows of BGR, padded to 4 bytes: top row red, bottom row blue.
  std::vector<uint8_t> f;
  // Each row is 6 pixels × 3 bytes = 18, padded to 20. The first stored row is the bottom one, and
  // {255, 0, 0} in blue, green, red order is blue.
  for (int x = 0; x < 6; ++x) f.insert(f.end(), {255, 0, 0});
  f.resize(20, 0);
  for (int x = 0; x < 6; ++x) f.insert(f.end(), {0, 0, 255});
  f.resize(40, 0);
  s.frames = {f, f};
  WriteBytes("tc.avi", BuildAvi(s));
  qel::graphics::GFileSettings settings;
  settings.systemColours = 2;
  std::vector<Frame> back = ReadFrames(Path("tc.avi"), qel::graphics::kGFileCopyPalette, &settings);
  ASSERT_EQ(back.size(), 2u) << Errors();
  const uint8_t* top = &back[0].palette[back[0].pixels[0] * 3];
  const uint8_t* bottom = &back[0].palette[back[0].pixels[6] * 3];
  EXPECT_EQ(std::vector<uint8_t>(top, top + 3), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 3), (std::vector<uint8_t>{0, 0, 255}));
}

TEST_F(TempFolder, AviRle8AppliesRunsAndSkips) {
  AviSpec s;
  s.width = 8;
  s.height = 4;
  s.compression = 1;
  s.palette = DistinctPalette(0);
  // Frame 1: each row a run of its row number (bottom row first) then 4 literals.
  std::vector<uint8_t> f1;
  // In each stored row, {4, y+1} paints four pixels of y+1, {0, 4, 9, 8, 7, 6} copies four
  // literals and {0, 0} ends the row; {0, 1} ends the picture. Stored row 0 is the bottom, so the
  // top row holds 4.
  for (int y = 0; y < 4; ++y) f1.insert(f1.end(), {4, static_cast<uint8_t>(y + 1), 0, 4, 9, 8, 7, 6, 0, 0});
  f1.insert(f1.end(), {0, 1});
  // Frame 2: skip 2 right and 1 up, paint 3 pixels of 50, end.
  std::vector<uint8_t> f2 = {0, 2, 2, 1, 3, 50, 0, 1};
  s.frames = {f1, f2};
  WriteBytes("rle.avi", BuildAvi(s));
  std::vector<Frame> back = ReadFrames(Path("rle.avi"));
  ASSERT_EQ(back.size(), 2u) << Errors();
  std::vector<uint8_t> expected;
  for (int y = 3; y >= 0; --y) expected.insert(expected.end(), {static_cast<uint8_t>(y + 1), static_cast<uint8_t>(y + 1),
                                                               static_cast<uint8_t>(y + 1), static_cast<uint8_t>(y + 1), 9, 8, 7, 6});
  EXPECT_EQ(back[0].pixels, expected);
  for (int x = 2; x < 5; ++x) expected[2 * 8 + x] = 50;  // bottom row 1 is visual row 2
  EXPECT_EQ(back[1].pixels, expected);
  // The 8-bit palette, stored as blue, green, red, zero, comes back in RGB order and equal to the
  // spec's.
  EXPECT_EQ(back[0].palette, s.palette);
}

TEST_F(TempFolder, AviSoundIsHandedOverAsFormatAndBytes) {
  AviSpec s;
  s.width = 4;
  s.height = 2;
  s.frames = {std::vector<uint8_t>(8, 1), std::vector<uint8_t>(8, 2)};
  // The two sound chunks hold 4 and 6 bytes, both even, so no padding enters the stream: 10 bytes
  // in all.
  s.sound = {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}};
  WriteBytes("snd.avi", BuildAvi(s));
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("snd.avi").c_str(), 1, nullptr, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_TRUE(g->hasSound);
  EXPECT_EQ(g->soundFile, Path("snd.avi"));
  EXPECT_GT(g->startOffset, 0u);
  qel::graphics::GFileClose(g);
  qel::input::AviAudioStream audio;
  const platform::ReadStatus opened = audio.Open(Path("snd.avi"));
  ASSERT_TRUE(opened.ok()) << opened.message();
  EXPECT_EQ(audio.formatTag(), 1);
  EXPECT_EQ(audio.samplesPerSecond(), 22050u);
  EXPECT_EQ(audio.bitsPerSample(), 16);
  EXPECT_EQ(audio.channels(), 1);
  EXPECT_EQ(audio.totalBytes(), 10u);
  uint8_t buffer[16];
  // A read of 3 bytes and one of up to 16 together return all 10 bytes across the chunk boundary.
  // The next read returns 0 at the end.
  size_t got = audio.Read(buffer, 3);
  got += audio.Read(buffer + 3, 16);
  ASSERT_EQ(got, 10u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(audio.Read(buffer, 1), 0u);
}

TEST_F(TempFolder, ZantherFilesAreReadThroughTheDecoder) {
  zthtest::Movie movie;
  movie.width = 16;
  movie.height = 8;
  movie.frameRate = 66;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> image(16 * 8);
    // Pixel p of image i is (p/4 + 3i) mod 16, so each run of four pixels shares a value and each
    // image is the previous one shifted by three.
    for (size_t p = 0; p < image.size(); ++p) image[p] = static_cast<uint8_t>((p / 4 + i * 3) % 16);
    movie.images.push_back(image);
  }
  std::vector<std::array<uint8_t, 3>> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back({static_cast<uint8_t>(i % 64), static_cast<uint8_t>((63 - i) & 63), static_cast<uint8_t>(i / 4)});
  movie.palettes = {palette, {}, {}};
  WriteBytes("m.zth", zthtest::EncodeMovie(movie));
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("m.zth").c_str(), 1, nullptr, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->kind, 129u);
  EXPECT_NE(g->zanth, nullptr);
  EXPECT_EQ(g->frameRate, 66);
  EXPECT_EQ(g->frameCount, 3);
  // The palette from a separate ZanthOpen is compared in full, all 768 bytes, with the GFile's
  // palette after every frame.
  const ZanthHandle z(ZanthOpen(Path("m.zth").c_str(), 0));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(qel::graphics::GFileGet(g), 0) << Errors();
    for (int y = 0; y < 8; ++y) EXPECT_EQ(0, std::memcmp(g->pixels + y * g->rowWidth, &movie.images[i][y * 16], 16));
    EXPECT_EQ(0, std::memcmp(g->palette, z->palette, 768));
  }
  qel::graphics::GFileClose(g);
}

}  // namespace
}  // namespace gfxtest
