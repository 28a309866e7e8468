// Hostile titles: the attacks a tester tried on ZanthScr --confine (and, where
// they apply, on the trusted player), each kept as a case. Every case runs
// the real player on a title made for the attack and checks what a user would
// find afterwards: nothing outside the title changed, nothing hung, every
// refusal reported in the script's results.

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio_capture.h"
#include "platform/file_view.h"
#include "player/title_confinement.h"
#include "tests/support/confined_world.h"
#include "tests/support/run_program.h"
#include "tests/support/script_harness.h"
#include "tests/support/sound_material.h"
#include "tests/support/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using zthtest::ReadWholeFile;

// Waits (bounded) for a started program's output file.
std::string AwaitFile(const std::string& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) usleep(10000);
  return ReadWholeFile(path);
}

void MakeExecutable(const std::string& path, const std::string& text) {
  zthtest::WriteFileAt(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

class HostileTitle : public zthtest::ConfinedWorld {
 protected:
  // Runs `script` as the title's t.zs, confined or trusted, and returns the
  // report the script wrote as its last act (report.txt, wherever the mode
  // puts it); "" when the run did not get there.
  std::string RunReporting(bool confined, const std::string& script, std::vector<std::string> env = {},
                           std::vector<std::string> switches = {}) {
    Write(title + "/t.zs", script + "FILECREATE F '" + title + "/report.txt'\nFILEWRITE F '%REPORT%'\nFILECLOSE F\n");
    std::error_code ec;
    fs::remove(OverlayFolder() + "/title/report.txt", ec);
    fs::remove(title + "/report.txt", ec);
    switches.insert(switches.begin(), confined ? "--confine" : "--trust");
    switches.push_back("t.zs");
    const zthtest::ProgramResult r = Play(switches, env);
    EXPECT_EQ(r.err.find("[message box] Error"), std::string::npos) << r.err;
    return ReadWholeFile(confined ? OverlayFolder() + "/title/report.txt" : title + "/report.txt");
  }
};

// The player's own outputs named relatively (ZANTH_SNAPSHOT, ZANTH_AUDIO_CAPTURE)
// are written where the player started, wherever the script moves to.
TEST_F(HostileTitle, RelativeOutputSettingsStayWhereThePlayerStarted) {
  const std::vector<uint8_t> pcm(2205 * 2, 0x10);
  const std::vector<uint8_t> wav = zanth::test::WavImage(pcm, 22050, 16, 1);
  Write(title + "/tone.wav", std::string(wav.begin(), wav.end()));
  const std::string script = "SCREENGRAPHICS R 64 48\nDIRCHANGE R '" + home + "/docs'\n"
                             "MCISENDSTRING M1 'open " + title + "/tone.wav alias t'\nMCISENDSTRING M2 'play t wait'\n"
                             "MCISENDSTRING M3 'close t'\nSCREENTEXT\nVARSET REPORT '%R%'\n";
  for (const bool confined : {true, false}) {
    SCOPED_TRACE(confined ? "confined" : "trusted");
    const zthtest::TreeSnapshot docsBefore = zthtest::SnapshotTree(home + "/docs");
    EXPECT_EQ(RunReporting(confined, script, {"ZANTH_SNAPSHOT=shot.png", "ZANTH_AUDIO_CAPTURE=sound.wav"}), "1\r\n");
    EXPECT_TRUE(fs::exists(title + "/shot.png"));
    EXPECT_TRUE(fs::exists(title + "/sound_mci_t.wav"));
    EXPECT_EQ(zthtest::SnapshotTree(home + "/docs"), docsBefore);
    fs::remove(title + "/shot.png");
    fs::remove(title + "/sound_mci_t.wav");
  }
}

// Capture names: every alias gets a file of its own, within NAME_MAX.
TEST(HostileCaptureNames, AliasesNeverShareOrOverflowACaptureFile) {
  const std::string base = "/tmp/out/sound.wav";
  EXPECT_EQ(platform::NamedCapturePath(base, "mci", "music"), "/tmp/out/sound_mci_music.wav");
  const std::vector<std::string> aliases{"a b", "a_b", "a/b", "a.b", "../b", std::string(300, 'x'),
                                         std::string(300, 'x') + "y", std::string(250, 'x') + " "};
  std::set<std::string> files;
  for (const std::string& alias : aliases) {
    const std::string path = platform::NamedCapturePath(base, "mci", alias);
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(path.substr(0, 9), "/tmp/out/") << alias;
    EXPECT_LE(name.size(), size_t{NAME_MAX}) << alias;
    EXPECT_EQ(name.substr(name.size() - 4), ".wav") << alias;
    files.insert(path);
  }
  EXPECT_EQ(files.size(), aliases.size());
}

// A program allowed to run starts in the view's current folder when that is
// a real folder inside the title, and in the title's folder otherwise; never
// in a folder outside that the script chose.
TEST_F(HostileTitle, AnAllowedProgramStartsInsideTheTitle) {
  MakeExecutable(bin + "/where", "#!/bin/sh\npwd -P > \"$1.part\" && mv \"$1.part\" \"$1\"\n");
  fs::create_symlink(home + "/docs", title + "/out");
  struct Case {
    std::string folder;  // where the script changes to
    std::string expected;
  };
  const std::vector<Case> cases{{"sub", title + "/sub"}, {home + "/docs", title}, {"out", title},
                                {"made", title}, {"..", title}};
  std::string script = "DIRMAKE M 'made'\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    script += "DIRCHANGE R '" + title + "'\nDIRCHANGE R '" + cases[i].folder + "'\n"
              "EXECUTE X 'where " + root + "/pwd" + std::to_string(i) + "'\nVARSET REPORT '%REPORT%%X% '\n";
  }
  EXPECT_EQ(RunReporting(true, script, {}, {"--allow-execute", "where"}), "33 33 33 33 33 \r\n");
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(AwaitFile(root + "/pwd" + std::to_string(i)), cases[i].expected + "\n") << cases[i].folder;
}

// /proc files say they are empty and some never end: a copy into the
// overlay is counted as it goes and stops at the cap, as on a full disk.
TEST_F(HostileTitle, ProcFilesCannotPassTheCap) {
  const std::string script =
      "FILECOPY R1 '/proc/kallsyms' 'k.txt'\nFILESETATTRIB '/proc/kallsyms' 0\n"
      "FILECOPY R2 '/proc/self/pagemap' 'p.bin'\nFILEEXISTS E1 'k.txt'\nFILEEXISTS E2 'p.bin'\n"
      "FILECREATE F 'after.txt'\nFILEWRITE F 'still room'\nFILECLOSE F\nFILESIZE S 'after.txt'\n"
      "VARSET REPORT '%R1% %R2% %E1% %E2% %S%'\n";
  EXPECT_EQ(RunReporting(true, script, {"ZANTH_TITLE_LIMIT=64K"}), "0 0 0 0 12\r\n");
  EXPECT_LE(zthtest::BytesBelow(OverlayFolder()), 64u * 1024u);
}

// A copy-up is whole or not there: a title file too big for the room left
// keeps reading as it is, whatever tried to open it for writing.
TEST_F(HostileTitle, ACopyUpThatDoesNotFitLeavesTheFileAsItWas) {
  Write(title + "/big.dat", std::string(60000, 'b'));
  const std::string script =
      "FILEAPPEND F 'big.dat'\nFILESETATTRIB 'big.dat' 0\nFILESIZE S 'big.dat'\nFILEGETATTRIB A 'big.dat'\n"
      "VARSET REPORT '%F% %S% %A%'\n";
  EXPECT_EQ(RunReporting(true, script, {"ZANTH_TITLE_LIMIT=48K"}), "0 60000 32\r\n");
  EXPECT_FALSE(fs::exists(OverlayFolder() + "/title/big.dat"));
}

// The view's own names (deletion markers, copies being made) cannot be
// seen, opened, made, renamed to or deleted: a deleted file stays deleted.
TEST_F(HostileTitle, DeletionMarkersAreOutOfTheScriptsReach) {
  const std::string marker = ".zanth-deleted.DATA.TXT";
  const std::string script =
      "FILEDELETE R1 'DATA.TXT'\nFILEDELETE R2 '" + marker + "'\nFILEEXISTS E1 'DATA.TXT'\n"
      "FILEEXISTS E2 '" + marker + "'\nFILEOPEN F '" + marker + "'\nFILEFIND N '.zanth*'\n"
      "FILECREATE G '.zanth-deleted.sub'\nDIRMAKE M '.zanth-partial.x'\n"
      "FILERENAME R3 'sub' '.zanth-deleted.other'\nFILEDELETE R4 '.zanth*'\nFILEEXISTS E3 'DATA.TXT'\n"
      "VARSET REPORT '%R1% %R2% %E1% %E2% %F% [%N%] %G% %M% %R3% %E3%'\n";
  EXPECT_EQ(RunReporting(true, script), "1 0 0 0 0 [] 0 0 0 0\r\n");
  EXPECT_TRUE(fs::exists(OverlayFolder() + "/title/" + marker));
}

// A named pipe shipped with a title never holds the player: films and sounds
// are read only from regular files, confined or not.
TEST_F(HostileTitle, NamedPipesNeverHoldThePlayer) {
  ASSERT_EQ(mkfifo((title + "/pipe.zth").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((title + "/pipe.wav").c_str(), 0644), 0);
  const std::string script =
      "SCREENGRAPHICS R 64 48\nANIMATIONOPEN A1 0 'pipe'\nANIMATIONLOADTOBITMAP 'pipe' B1\n"
      "ANIMATIONPLAY A2 0 0 1 0 'pipe'\nMCISENDSTRING M1 'open pipe.wav type waveaudio alias p'\n"
      "MCISENDSTRING M2 'play p wait'\nSCREENTEXT\nVARSET REPORT '%A1% %B1% %A2% ended'\n";
  for (const bool confined : {true, false}) {
    SCOPED_TRACE(confined ? "confined" : "trusted");
    EXPECT_EQ(RunReporting(confined, script), "0 0 0 ended\r\n");
  }
}

// A link that another process flips between the check of an allowed program
// and its start: the file checked is the file that runs, and the flipped
// name is refused the next time.
std::string gFlipLink, gFlipTarget;
void FlipLink() {
  const std::string aside = gFlipLink + ".new";
  fs::create_symlink(gFlipTarget, aside);
  fs::rename(aside, gFlipLink);
}

class AllowedProgramRace : public ScriptFolder {};

TEST_F(AllowedProgramRace, TheCheckedFileIsTheFileThatRuns) {
  const zthtest::TempDir data("zanth_race_data");
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const std::string here = fs::current_path().string();
  MakeExecutable(here + "/allowed.sh", "#!/bin/sh\necho allowed > \"$1.part\" && mv \"$1.part\" \"$1\"\n");
  MakeExecutable(here + "/other.sh", "#!/bin/sh\necho other > \"$1.part\" && mv \"$1.part\" \"$1\"\n");
  fs::create_symlink(here + "/allowed.sh", here + "/tool");
  gFlipLink = here + "/tool";
  gFlipTarget = here + "/other.sh";
  zanth::SetAllowedProgramHookForTesting(FlipLink);
  harness_.WriteFile("t.zs", "EXECUTE X1 'tool " + here + "/first'\nEXECUTE X2 'tool " + here + "/second'\n");
  const std::string printed = harness_.RunCommandLine({"ZanthScr", "--confine", "--allow-execute", "tool", "t.zs"});
  zanth::SetAllowedProgramHookForTesting(nullptr);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ScriptHarness::ErrorBox(printed), "");
  EXPECT_EQ(ScriptHarness::Variable("X1") + " " + ScriptHarness::Variable("X2"), "33 5");
  EXPECT_EQ(AwaitFile(here + "/first"), "allowed\n");
  EXPECT_FALSE(fs::exists(here + "/second"));
}

}  // namespace
