// QEL2EXE: the layout of the executable it makes, the marker regions, its
// refusals and exit codes, a failed copy that leaves nothing behind, the
// buttons of the finished dialog on a terminal, and a bundled ZanthPlay that
// plays its appended videos.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <streambuf>
#include <thread>

#include "qelutil/console.h"
#include "qelutil/progress.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_fixture.h"
#include "tools/qel2exe/markers.h"
#include "tools/qel2exe/qel2exe.h"

namespace {

using zthtest::ProgramResult;
using zthtest::ReadBytes;
using zthtest::RunProgram;
using zthtest::WriteWholeFile;

enum class Region { kNone, kWide1024, kWide512, kNarrow };

std::vector<uint8_t> Wide(const std::string& s) {
  std::vector<uint8_t> w;
  for (const char c : s) {
    w.push_back(uint8_t(c));
    w.push_back(0);
  }
  return w;
}

// A player of `size` bytes of filler with a marker region at `at`.
std::vector<uint8_t> Player(size_t size, Region region, size_t at) {
  std::vector<uint8_t> p(size);
  for (size_t i = 0; i < size; ++i) p[i] = uint8_t(1 + (i * 37) % 97);  // never '~' next to a zero
  auto put = [&](size_t pos, const std::vector<uint8_t>& bytes) { std::copy(bytes.begin(), bytes.end(), p.begin() + long(pos)); };
  const std::vector<uint8_t> tildes = Wide(std::string(64, '~'));
  switch (region) {
    case Region::kNone: break;
    case Region::kWide1024: put(at, tildes); put(at + 896, tildes); break;
    case Region::kWide512: put(at, tildes); put(at + 384, tildes); break;
    case Region::kNarrow: put(at, {'S', 'E', 'L', 'F', 'P', 'L', 'A', 'Y'}); put(at + 216, {'Z', 'A', 'N', 'T', 'H', 'E', 'R', '!'}); break;
  }
  return p;
}

// A Zanther file padded to exactly `size` bytes.
std::vector<uint8_t> Video(size_t size, uint32_t frames = 2) {
  std::vector<uint8_t> v = toolstest::MovieBytes(8, 8, frames);
  EXPECT_LE(v.size(), size);
  v.resize(size, 0);
  return v;
}

class Qel2ExeRun : public testing::Test {
 protected:
  ProgramResult Bundle(const std::vector<std::string>& args) { return RunProgram(QEL2EXE_PATH, args, {}, "", dir_.path()); }
  zthtest::TempDir dir_;
};

TEST_F(Qel2ExeRun, LayoutOfTheExecutable) {
  const std::vector<uint8_t> player = Player(10000, Region::kNarrow, 100);
  const std::vector<uint8_t> v1 = Video(1000), v2 = Video(1000, 3);
  WriteWholeFile(dir_.File("player.exe"), player);
  WriteWholeFile(dir_.File("one.zth"), v1);
  WriteWholeFile(dir_.File("two.zth"), v2);
  const ProgramResult r = Bundle({"player.exe", "out.exe", "", "one.zth", "two.zth"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Output file: out.exe\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("File size: Projecting: 12,288 bytes\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("File size: Final: 12,288 bytes\n"), std::string::npos) << r.out;
  const std::vector<uint8_t> out = ReadBytes(dir_.File("out.exe"));
  ASSERT_EQ(out.size(), 12288u);
  std::vector<uint8_t> expected = player;
  const std::string bundle = ":10240 :11264";
  std::copy(bundle.begin(), bundle.end(), expected.begin() + 108);
  expected.resize(10240, 0);
  expected.insert(expected.end(), v1.begin(), v1.end());
  expected.resize(11264, 0);
  expected.insert(expected.end(), v2.begin(), v2.end());
  expected.resize(12288, 0);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"one.zth", "out.exe", "player.exe", "two.zth"}));
}

TEST_F(Qel2ExeRun, MarkerRegionsAndTheirCapacity) {
  WriteWholeFile(dir_.File("v.zth"), Video(1000));
  // ":512 " (for a player of at most 512 bytes... here larger) is added before
  // the switches, so the switch word is made to give an exact string length.
  struct Case {
    Region region;
    size_t playerSize, at;
    size_t length;  // of the whole bundle string
    bool fits;
  } cases[] = {
      {Region::kWide1024, 5000, 300, 511, true},
      {Region::kWide1024, 5000, 300, 512, false},
      {Region::kWide512, 5000, 0, 255, true},
      {Region::kWide512, 5000, 0, 256, false},
      {Region::kNarrow, 5000, 4000, 223, true},
      {Region::kNarrow, 5000, 4000, 224, false},
      {Region::kWide1024, 70000, 32768 - 61, 40, true},  // the first run straddles two search windows
      {Region::kNarrow, 40000, 32768 - 3, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.region)) + " length " + std::to_string(c.length) + " at " + std::to_string(c.at));
    const std::vector<uint8_t> player = Player(c.playerSize, c.region, c.at);
    WriteWholeFile(dir_.File("p.exe"), player);
    const std::string prefix = ":" + std::to_string(qel2exe::RoundUp512(c.playerSize)) + " ";
    const std::string switches = std::string(c.length - prefix.size() - 1, 's') + "x";
    const ProgramResult r = Bundle({"p.exe", "o.exe", switches, "v.zth", "/O"});
    if (!c.fits) {
      EXPECT_EQ(r.exitCode, 8002 & 0xFF);
      EXPECT_NE(r.err.find("QEL2EXE: Too many input files to bundle.\n"), std::string::npos) << r.err;
      EXPECT_FALSE(toolstest::Exists(dir_.File("o.exe")));
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> out = ReadBytes(dir_.File("o.exe"));
    std::vector<uint8_t> expected = player;
    const std::string bundle = prefix + switches;
    ASSERT_EQ(bundle.size(), c.length);
    const std::vector<uint8_t> text = c.region == Region::kNarrow ? std::vector<uint8_t>(bundle.begin(), bundle.end()) : Wide(bundle);
    std::copy(text.begin(), text.end(), expected.begin() + long(c.at + (c.region == Region::kNarrow ? 8 : 0)));
    ASSERT_GE(out.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    std::filesystem::remove(dir_.File("o.exe"));
  }
  // The 1024-byte region is preferred to the others.
  std::vector<uint8_t> both = Player(6000, Region::kNarrow, 100);
  const std::vector<uint8_t> wide = Player(6000, Region::kWide1024, 3000);
  std::copy(wide.begin() + 3000, wide.begin() + 4024, both.begin() + 3000);
  WriteWholeFile(dir_.File("both.exe"), both);
  ASSERT_EQ(Bundle({"both.exe", "o.exe", "", "v.zth"}).exitCode, 0);
  const std::vector<uint8_t> out = ReadBytes(dir_.File("o.exe"));
  const std::vector<uint8_t> text = Wide(":6144");
  EXPECT_TRUE(std::equal(text.begin(), text.end(), out.begin() + 3000));
  EXPECT_TRUE(std::equal(both.begin() + 100, both.begin() + 116, out.begin() + 100));
}

TEST_F(Qel2ExeRun, RefusalsAndTheirExitCodes) {
  WriteWholeFile(dir_.File("player.exe"), Player(3000, Region::kWide512, 10));
  WriteWholeFile(dir_.File("plain.exe"), Player(3000, Region::kNone, 0));
  WriteWholeFile(dir_.File("v.zth"), Video(1000));
  WriteWholeFile(dir_.File("pic.bmp"), toolstest::Bmp24(4, 4, {1, 2, 3}));
  WriteWholeFile(dir_.File("old.exe"), {9, 9, 9});
  std::filesystem::create_directory(dir_.File("folder"));
  const std::vector<std::string> before = dir_.Entries();
  struct Case {
    std::vector<std::string> args;
    int result;
    std::string message;  // a line of standard error or output
  } cases[] = {
      {{"player.exe", "o.exe", "", "v.zth", "pic.bmp"}, 8002, "QEL2EXE: Error opening Qel video file: pic.bmp.\n"},
      {{"player.exe", "o.exe", "", "v.zth", "sub/none.zth"}, 8002, "QEL2EXE: Error opening Qel video file: none.zth.\n"},
      {{"plain.exe", "o.exe", "", "v.zth"}, 8002, "QEL2EXE: Unable to find the self-modification markers.\n"},
      {{"missing.exe", "o.exe", "", "v.zth"}, 8002,
       "QEL2EXE: Error opening the input EXE file. 'missing.exe': No such file or directory\n"},
      {{"player.exe"}, 8005, "SYNTAX:  QEL2EXE  InputPlayer[.EXE] Output[.EXE] Player Switches File1 File2 ... \n"},
      {{"player.exe", "PLAYER.EXE", "", "v.zth"}, 8006, "QEL2EXE: The output file"},
      {{"player", "player", "", "v.zth"}, 8006, "QEL2EXE: The output file"},
      {{"player.exe", "old.exe", "", "v.zth"}, 8003, "QEL2EXE: 'old.exe' already exists; use /O to overwrite it.\n"},
      {{"player.exe", "no/such/folder/o.exe", "", "v.zth"}, 8006,
       "QEL2EXE: Error creating the output file. 'no/such/folder/o.exe': No such file or directory\n"},
      // An output that names one of the videos would replace it, /O or not.
      {{"player.exe", "V.ZTH", "", "v.zth", "/O"}, 8006, "QEL2EXE: The output file"},
      // An existing folder cannot be replaced: the rename that creates the output fails.
      {{"player.exe", "folder", "", "v.zth", "/O"}, 8006, "QEL2EXE: Error creating the output file. 'folder': Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    const ProgramResult r = Bundle(c.args);
    EXPECT_EQ(r.exitCode, c.result & 0xFF);
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(dir_.Entries(), before);
  }
  EXPECT_EQ(ReadBytes(dir_.File("old.exe")), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(ReadBytes(dir_.File("v.zth")), Video(1000));
  // A name without extension that does not exist gets ".exe"; /O replaces.
  ProgramResult r = Bundle({"player", "old", "", "v.zth", "/O"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir_.File("old.exe")).size(), 3072u + 1024u);
  // A failed copy (the disk is full after 2 KiB) leaves nothing behind.
  r = zthtest::RunWithFileSizeLimit(QEL2EXE_PATH, {dir_.File("player.exe"), dir_.File("big.exe"), "", dir_.File("v.zth")}, 2);
  EXPECT_EQ(r.exitCode, 8001 & 0xFF);
  EXPECT_NE(r.err.find("QEL2EXE: Error writing to disk - probably out of disk space. '" + dir_.File("big.exe") +
                       "': File too large\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(toolstest::Exists(dir_.File("big.exe")));
  EXPECT_EQ(dir_.Entries(), before);
}

TEST_F(Qel2ExeRun, BundledZanthPlayPlaysItsVideos) {
  WriteWholeFile(dir_.File("a.zth"), toolstest::MovieBytes(64, 32, 7));
  WriteWholeFile(dir_.File("b.zth"), toolstest::MovieBytes(32, 32, 5));
  const ProgramResult made = Bundle({ZANTHPLAY_PATH, "show", "", "a.zth", "b.zth"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string show = dir_.File("show.exe");
  // Played at its own pace (headless, with its sound consumed at its rate).
  const ProgramResult played = RunProgram(show, {}, {"ZANTH_HEADLESS=1"});
  EXPECT_EQ(played.exitCode, 0) << played.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(played.out, m, std::regex(R"((\d+) frames shown, 0 dropped)"))) << played.out;
  EXPECT_EQ(m[1].str(), "12");
  // The bundle's switches reach the player as if typed on its command line.
  ASSERT_EQ(Bundle({ZANTHPLAY_PATH, "help", "--help", "a.zth"}).exitCode, 0);
  const ProgramResult help = RunProgram(dir_.File("help.exe"), {}, {"ZANTH_HEADLESS=1"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: ZanthPlay", 0), 0u) << help.out;
  // An unbundled ZanthPlay still asks for a file.
  const ProgramResult plain = RunProgram(ZANTHPLAY_PATH, {}, {"ZANTH_HEADLESS=1"});
  EXPECT_EQ(plain.exitCode, 1);
}

// A console input that runs `before` when it is first read: the worker can
// finish while the Cancel question waits for its answer.
class AnswerAfter : public std::streambuf {
 public:
  AnswerAfter(std::function<void()> before, std::string answer) : before_(std::move(before)), answer_(std::move(answer)) {}

 protected:
  int_type underflow() override {
    if (before_) {
      auto run = std::move(before_);
      before_ = nullptr;
      run();
      setg(answer_.data(), answer_.data(), answer_.data() + answer_.size());
    }
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  std::function<void()> before_;
  std::string answer_;
};

class Qel2ExeDialog : public Qel2ExeRun {
 protected:
  void Use(std::istream& in) {
    qel::Console c;
    c.out = &out_;
    c.err = &err_;
    c.in = &in;
    c.inputIsTerminal = true;
    c.clockMs = [] { return uint64_t{0}; };
    qel::SetConsole(c);
  }
  void TearDown() override {
    qel::ResetConsole();
    qel::ClearStop();
  }
  // A player that is a shell script: viewing it leaves a file behind.
  void MakeScriptPlayer() {
    const std::string script = "#!/bin/sh\necho viewed > \"$0.viewed\"\nexit 0\n#SELFPLAY" + std::string(208, ' ') + "ZANTHER!\n";
    WriteWholeFile(dir_.File("player.sh"), std::vector<uint8_t>(script.begin(), script.end()));
    std::filesystem::permissions(dir_.File("player.sh"), std::filesystem::perms::owner_all);
    WriteWholeFile(dir_.File("v.zth"), Video(1000));
  }
  std::ostringstream out_, err_;
};

TEST_F(Qel2ExeDialog, FinishedDialogOffersAboutViewAndClose) {
  MakeScriptPlayer();
  std::istringstream answers("a\nv\nc\n");
  Use(answers);
  const std::string out = dir_.File("out.sh");
  const int result = qel2exe::RunBundler(dir_.File("player.sh") + " " + out + " \"\" " + dir_.File("v.zth"), 0, false);
  EXPECT_EQ(result, 0);
  EXPECT_NE(out_.str().find("Quor Video Technology - Version 1.7a\n"), std::string::npos) << out_.str();
  EXPECT_NE(err_.str().find("[V]iew  [A]bout  [C]lose? "), std::string::npos);
  // The viewer started the output, which ran as a program.
  for (int i = 0; i < 250 && !toolstest::Exists(out + ".viewed"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(toolstest::Exists(out + ".viewed"));
}

TEST_F(Qel2ExeDialog, CancelAnsweredAfterTheWorkerFinishedKeepsTheOutput) {
  MakeScriptPlayer();
  qel2exe::Bundler bundler;
  qel::QelDialog dialog;
  const std::string out = dir_.File("out.sh");
  int result = -1;
  AnswerAfter buffer([&] { result = bundler.Work(dir_.File("player.sh") + " " + out + " \"\" " + dir_.File("v.zth"), dialog); }, "y\n");
  std::istream answers(&buffer);
  Use(answers);
  EXPECT_EQ(bundler.Button(qel::kDialogButtonCancel, dialog), 1);  // the question is asked while the worker runs
  EXPECT_EQ(result, 0);
  EXPECT_NE(out_.str().find("The compiler finished successfully before you cancelled!\n"), std::string::npos) << out_.str();
  EXPECT_TRUE(toolstest::Exists(out));
  EXPECT_TRUE(dialog.ButtonEnabled(qel::kDialogButtonView));  // View stays available
  EXPECT_EQ(bundler.Button(qel::kDialogButtonCancel, dialog), 0);  // now Cancel closes the dialog
}

TEST_F(Qel2ExeDialog, CancelBeforeTheCopyDeletesTheOutput) {
  MakeScriptPlayer();
  qel2exe::Bundler bundler;
  qel::QelDialog dialog;
  std::istringstream yes("y\n");
  Use(yes);
  EXPECT_EQ(bundler.Button(qel::kDialogButtonCancel, dialog), 1);
  EXPECT_EQ(dialog.Text(qel::kDialogButtonCancel), "Cancelling...");
  EXPECT_FALSE(dialog.ButtonEnabled(qel::kDialogButtonCancel));
  const std::string out = dir_.File("out.sh");
  EXPECT_EQ(bundler.Work(dir_.File("player.sh") + " " + out + " \"\" " + dir_.File("v.zth"), dialog), 8001);
  EXPECT_FALSE(toolstest::Exists(out));
  EXPECT_FALSE(dialog.ButtonEnabled(qel::kDialogButtonView));
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"player.sh", "v.zth"}));
}

}  // namespace
