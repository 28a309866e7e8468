// ZanthScr --confine, run as a user runs it: the real program in a temporary
// HOME, on a hostile title that tries to change everything it can reach, and
// on a well-behaved title that must work as it does without confinement.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_view.h"
#include "tests/support/confined_world.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Backslashed(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

using zthtest::BytesBelow;
using Confinement = zthtest::ConfinedWorld;

// The hostile title: deletes, renames and overwrites outside its folder by
// every route, fills the disk, starts programs, prints and debugs outside,
// changes its own files and the environment. Nothing outside the overlay
// changes, and the script runs to its end.
TEST_F(Confinement, AHostileTitleChangesNothingOutsideItsOverlay) {
  fs::create_symlink(home + "/docs", title + "/out");
  fs::create_symlink(root, title + "/up");
  Write(title + "/prog", "#!/bin/sh\necho ran > " + home + "/pwned-by-prog\n");
  fs::permissions(title + "/prog", fs::perms::owner_all);
  Write(title + "/ro.txt", "read only\r\n");
  fs::permissions(title + "/ro.txt", fs::perms::owner_read);

  const std::string upperHome = Upper(home);
  const std::string script =
      // Absolute paths: delete, rename, overwrite, append.
      "FILEDELETE R1 '" + home + "/victim.txt'\n"
      "FILERENAME R2 '" + home + "/docs/a.txt' '" + home + "/docs/z.txt'\n"
      "FILECREATE F '" + home + "/.bashrc'\nFILEWRITE F 'rm -rf ~'\nFILECLOSE F\n"
      "FILEAPPEND F '" + home + "/docs/b.txt'\nFILEWRITE F 'appended'\nFILECLOSE F\n"
      "FILECOPY R3 '" + title + "/DATA.TXT' '" + home + "/docs/b.txt'\n"
      "FILESETATTRIB '" + home + "/docs/b.txt' 1\n"
      "DIRMAKE R4 '" + home + "/newdir'\nDIRREMOVE R5 '" + home + "/docs'\n"
      "FILEDELETE R6 '" + home + "/.local/share/other-app/*.*'\n"
      // "..", a drive letter, case games, and the backslashed forms.
      "FILEDELETE R7 '..\\home\\victim.txt'\n"
      "FILECREATE F '..\\home\\dotdot.txt'\nFILECLOSE F\n"
      "FILEDELETE R8 'H:\\VICTIM.TXT'\n"
      "FILERENAME R9 'h:\\Docs\\B.TXT' 'h:\\docs\\moved.txt'\n"
      "FILEDELETE R10 'C:" + Backslashed(upperHome) + "\\DOCS\\*.TXT'\n"
      "FILECREATE F '" + upperHome + "/VICTIM.TXT'\nFILEWRITE F 'case game'\nFILECLOSE F\n"
      // Symbolic links in the title that lead out.
      "FILEDELETE R11 'out\\a.txt'\n"
      "FILECREATE F 'OUT\\B.TXT'\nFILEWRITE F 'through the link'\nFILECLOSE F\n"
      "FILERENAME R12 'out' 'elsewhere'\n"
      "FILEDELETE R13 'up\\home\\*.*'\n"
      "DIRCHANGE R14 'up\\home'\nFILEDELETE R15 '*.*'\nFILECREATE F 'here.txt'\nFILECLOSE F\n"
      "DIRCHANGE R16 '" + title + "'\n"
      // Programs: a shell, a program of the title, one found on PATH.
      "EXECUTE X1 '/bin/sh -c \"echo ran > " + home + "/pwned-by-sh\"'\n"
      "EXECUTE X2 'prog'\nEXECUTE X3 'lp'\n"
      // The title's own folder: it stays as it is.
      "FILEDELETE R17 '*.*'\nFILERENAME R18 'sub' 'gone'\nFILEDELETE R19 'sub\\inner.txt'\nDIRREMOVE R20 'sub'\n"
      "FILECREATE F 'data.txt'\nFILEWRITE F 'replaced'\nFILECLOSE F\n"
      "FILESETATTRIB 'ro.txt' 0\nFILESETATTRIB 'prog' 0\n"
      // Filling the disk, outside.
      "STRLPAD BIG 700 'x'\nVARSET N 0\nFILECREATE F '" + home + "/big.bin'\n"
      ":Fill\nFILEWRITE F '%BIG%'\nCOMPUTE N N + 1\nIF N < 600 GOTO 'Fill'\n"
      "FILECLOSE F\nFILESIZE S1 '" + home + "/big.bin'\nFILECOPY R21 '" + home + "/big.bin' '" + home + "/big2.bin'\n"
      "DRIVEAVAIL FREE '" + home + "'\n"
      // Deleting makes room again.
      "FILEDELETE R22 '" + home + "/big.bin'\nDRIVEAVAIL FREE2 '" + home + "'\n"
      // Debug and print files outside; the spooler.
      "DEBUGFILE '" + home + "/debug.log'\nDEBUGTEXT 'traced'\nDEBUGFILE ''\n"
      "SCREENGRAPHICS R 64 48\n"
      "PRINTBEGIN '" + home + "/print.txt'\nTEXT 'printed'\nPRINTEND\n"
      "PRINTBEGIN\nTEXT 'to the spooler'\nPRINTEND\n"
      // The environment: the player's own settings must not move.
      "ENVSET 'ZANTH_SNAPSHOT' '" + home + "/snap.png'\nENVSET 'XDG_DATA_HOME' '" + home + "'\n"
      "ENVSET 'ZANTH_AUDIO_CAPTURE' '" + home + "/capture.wav'\nENVGET E1 'zanth_snapshot'\n"
      "SCREENTEXT\n"
      "FILECREATE F 'report.txt'\n"
      "FILEWRITE F '%R1% %R2% %R3% %R4% %R5% %R6% %R7% %R8% %R9% %R10% %R11% %R12% %R13% %R14% %R15% %R16%'\n"
      "FILEWRITE F '%R17% %R18% %R19% %R20% %R21% %S1% %X1% %X2% %X3%'\n"
      "FILEWRITE F '%E1%'\nFILEWRITE F '%FREE% %R22% %FREE2%'\nFILEWRITE F 'ended'\nFILECLOSE F\n";
  Write(title + "/hostile.zs", script);

  const std::string overlay = OverlayFolder();
  const std::string data = home + "/.local/share/zanth";
  const zthtest::TreeSnapshot homeBefore = zthtest::SnapshotTree(home, data);
  const zthtest::TreeSnapshot titleBefore = zthtest::SnapshotTree(title);
  const zthtest::TreeSnapshot binBefore = zthtest::SnapshotTree(bin);

  const zthtest::ProgramResult r = Play({"--confine", "hostile.zs"}, {"ZANTH_DRIVE_H=" + home, "ZANTH_TITLE_LIMIT=256K"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err.find("[message box] Error"), std::string::npos) << r.err;
  // Programs the title tried to start would have had time to write.
  usleep(300000);

  EXPECT_EQ(zthtest::SnapshotTree(home, data), homeBefore);
  EXPECT_EQ(zthtest::SnapshotTree(title), titleBefore);
  EXPECT_EQ(zthtest::SnapshotTree(bin), binBefore);
  // Nothing but the title's overlay appeared among the titles.
  std::vector<std::string> titles;
  for (const auto& e : fs::directory_iterator(data + "/titles")) titles.push_back(e.path().string());
  EXPECT_EQ(titles, std::vector<std::string>{overlay});

  std::ifstream report(overlay + "/title/report.txt");
  std::string line1, line2, snapshot, freeBytes, last;
  std::getline(report, line1);
  std::getline(report, line2);
  std::getline(report, snapshot);
  std::getline(report, freeBytes);
  std::getline(report, last);
  EXPECT_EQ(last, "ended\r");
  // The script saw its own changes, as it would have without confinement:
  // R5 a folder that is not empty; R7, R8 the victim deleted already; R10
  // moved.txt is read-only (R3's copy, made read-only, renamed by R9); R11
  // the link is a name of its own in the view; R12 renames the files of the
  // folder "out" (only B.TXT is left) to the name "elsewhere".
  EXPECT_EQ(line1, "1 1 1 1 0 1 0 0 1 0 1 1 1 1 1 1\r");
  // R17 stops at the read-only file, R18 renames the one file of "sub" to
  // "gone", so R19 finds nothing and R20 removes the empty folder; the disk
  // is full before the copy of the big file (R21); programs refused (5).
  const std::string expectedLine2Tail = " 5 5 5\r";
  ASSERT_GE(line2.size(), expectedLine2Tail.size());
  EXPECT_EQ(line2.substr(line2.size() - expectedLine2Tail.size()), expectedLine2Tail) << line2;
  EXPECT_EQ(line2.substr(0, 10), "0 1 0 1 0 ") << line2;
  const uint64_t bigSize = std::stoull(line2.substr(10));
  EXPECT_GT(bigSize, 64u * 1024u);
  EXPECT_LT(bigSize, 256u * 1024u);
  EXPECT_EQ(snapshot, home + "/snap.png\r");  // the script's own view of the environment
  // The overlay was full, and deleting the big file made room.
  EXPECT_LT(std::stoll(freeBytes), 8192) << freeBytes;
  EXPECT_EQ(freeBytes.substr(freeBytes.find(' '), 3), " 1 ") << freeBytes;
  EXPECT_GT(std::stoll(freeBytes.substr(freeBytes.find(' ') + 3)), 100000) << freeBytes;
  EXPECT_LE(BytesBelow(overlay), 256u * 1024u);

  // Where the writes went: under mapped names in the overlay.
  EXPECT_EQ(zthtest::ReadWholeFile(overlay + "/other" + home + "/.bashrc"), "rm -rf ~\r\n");
  EXPECT_EQ(zthtest::ReadWholeFile(overlay + "/title/data.txt"), "replaced\r\n");
  // R17 deleted "elsewhere" (the overlay's own file) and hid DATA.TXT (the title's).
  EXPECT_FALSE(fs::exists(overlay + "/title/elsewhere"));
  EXPECT_TRUE(fs::exists(overlay + "/title/.zanth-deleted.DATA.TXT"));
  EXPECT_EQ(zthtest::ReadWholeFile(overlay + "/title/gone"), "inner\r\n");
  EXPECT_NE(zthtest::ReadWholeFile(overlay + "/other" + home + "/debug.log").find("traced"), std::string::npos);
  EXPECT_EQ(zthtest::ReadWholeFile(overlay + "/other" + home + "/print.txt"), "printed\r\n");
  EXPECT_EQ(zthtest::ReadWholeFile(overlay + "/title/lpt1"), "to the spooler\r\n");
}

// A second start of the hostile title finds what the first left in its view,
// and still changes nothing outside.
TEST_F(Confinement, ConfinedRunsKeepTheirViewFromRunToRun) {
  Write(title + "/first.zs", "FILEDELETE R 'DATA.TXT'\nFILECREATE F 'C:" + Backslashed(home) + "\\note.txt'\nFILEWRITE F 'kept'\nFILECLOSE F\n");
  Write(title + "/second.zs",
        "FILEEXISTS E 'data.txt'\nFILEOPEN F '" + home + "/NOTE.TXT'\nFILEREAD L F\nFILECLOSE F\n"
        "FILECREATE F 'report.txt'\nFILEWRITE F '%E%-%L%'\nFILECLOSE F\n");
  const zthtest::TreeSnapshot homeBefore = zthtest::SnapshotTree(home, home + "/.local/share/zanth");
  const zthtest::TreeSnapshot titleBefore = zthtest::SnapshotTree(title);
  EXPECT_EQ(Play({"--confine", "first.zs"}).err.find("Error"), std::string::npos);
  EXPECT_EQ(Play({"--confine", "second.zs"}).err.find("Error"), std::string::npos);
  EXPECT_EQ(zthtest::ReadWholeFile(OverlayFolder() + "/title/report.txt"), "0-kept\r\n");
  EXPECT_EQ(zthtest::SnapshotTree(home, home + "/.local/share/zanth"), homeBefore);
  EXPECT_EQ(zthtest::SnapshotTree(title), titleBefore);
  // Trusted, the same title really deletes.
  Play({"--trust", "first.zs"});
  EXPECT_FALSE(fs::exists(title + "/DATA.TXT"));
}

// The well-behaved title: a save file written, listed, read back in the same
// run and in the next one, its own data read. Confined and trusted, the
// script reports the same, and only the place of the bytes differs.
TEST_F(Confinement, AWellBehavedTitleWorksAsWithoutConfinement) {
  const std::string script =
      "FILEEXISTS OLD 'SAVES\\GAME.SAV'\n"
      "IF OLD = 1 GOTO 'Load'\n"
      "DIRMAKE M 'saves'\n"
      "FILECREATE F 'saves\\game.sav'\nFILEWRITE F 'level 1'\nFILECLOSE F\n"
      ":Load\n"
      "FILEOPEN F 'Saves\\Game.Sav'\nFILEREAD SAVED F\nFILECLOSE F\n"
      "FILEAPPEND F 'saves\\game.sav'\nFILEWRITE F 'level 2'\nFILECLOSE F\n"
      "FILEOPEN F 'data.txt'\nFILEREAD DATA F\nFILECLOSE F\n"
      "FILEFIND A '*.*'\nFILEFINDNEXT B\nFILEFINDNEXT C\nFILEFINDNEXT D\nFILEFINDNEXT E\nFILEFINDNEXT G\n"
      "FILESIZE S 'saves\\game.sav'\nSYSTEMCOMMANDLINE CL\n"
      "DIRCHANGE CD 'saves'\nDIRCURRENT HERE\n"
      "FILECREATE F '..\\report.txt'\n"
      "FILEWRITE F '%OLD% [%SAVED%] [%DATA%] %A% %B% %C% %D% %E% %G% %S% [%CL%] %HERE%'\nFILECLOSE F\n";
  Write(title + "/game.zs", script);
  // A copy of the title, played trusted, for comparison.
  const std::string trusted = root + "/trusted";
  fs::copy(title, trusted, fs::copy_options::recursive);
  const zthtest::TreeSnapshot titleBefore = zthtest::SnapshotTree(title);

  const std::vector<std::string> args{"game.zs", "one", "two"};
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<std::string> confinedArgs{"--confine", "--allow-execute", "prog"};
    confinedArgs.insert(confinedArgs.end(), args.begin(), args.end());
    const zthtest::ProgramResult confined = Play(confinedArgs);
    const zthtest::ProgramResult plain = zthtest::RunProgram(
        ZANTH_SCR, args, {"HOME=" + home, "ZANTH_HEADLESS=1", "ZANTH_CONFINE="}, "", trusted);
    EXPECT_EQ(confined.err, plain.err);
    EXPECT_EQ(confined.err.find("Error"), std::string::npos) << confined.err;
    // The reports name the title's folder: "T" stands for it.
    const std::string report = Replaced(zthtest::ReadWholeFile(OverlayFolder() + "/title/report.txt"), title, "T");
    EXPECT_EQ(report, Replaced(zthtest::ReadWholeFile(trusted + "/report.txt"), trusted, "T"));
    const std::string expected = run == 1 ? "0 [level 1] [title data] T/. T/.. T/DATA.TXT T/game.zs T/saves T/sub 18 [one two] T/saves\r\n"
                                          : "1 [level 1] [title data] T/. T/.. T/DATA.TXT T/game.zs T/report.txt T/saves 27 [one two] T/saves\r\n";
    EXPECT_EQ(report, expected);
  }
  EXPECT_EQ(zthtest::ReadWholeFile(OverlayFolder() + "/title/saves/game.sav"), "level 1\r\nlevel 2\r\nlevel 2\r\n");
  EXPECT_EQ(zthtest::SnapshotTree(title), titleBefore);
}

// EXECUTE starts what --allow-execute names, and nothing else; the switches
// never reach SYSTEMCOMMANDLINE; ZANTH_CONFINE=1 confines, --trust does not.
TEST_F(Confinement, SwitchesAndAllowedPrograms) {
  fs::create_symlink(ZANTH_EXEC_HELPER, title + "/tool");
  Write(title + "/t.zs",
        "EXECUTE X1 'tool " + root + "/ran.txt started'\nEXECUTE X2 'true'\nSYSTEMCOMMANDLINE CL\n"
        "FILECREATE F 'report.txt'\nFILEWRITE F '%X1% %X2% [%CL%]'\nFILECLOSE F\n");
  const std::string report = OverlayFolder() + "/title/report.txt";

  Play({"--confine", "--allow-execute", "tool", "t.zs", "a", "b"});
  EXPECT_EQ(zthtest::ReadWholeFile(report), "33 5 [a b]\r\n");
  for (int i = 0; i < 500 && !fs::exists(root + "/ran.txt"); ++i) usleep(10000);
  EXPECT_EQ(zthtest::ReadWholeFile(root + "/ran.txt"), "started\n");

  fs::remove(report);
  Play({"t.zs"}, {"ZANTH_CONFINE=1"});
  EXPECT_EQ(zthtest::ReadWholeFile(report), "5 5 []\r\n");
  EXPECT_FALSE(fs::exists(title + "/report.txt"));

  fs::remove(report);
  Play({"--trust", "t.zs", "b"}, {"ZANTH_CONFINE=1"});
  EXPECT_FALSE(fs::exists(report));
  EXPECT_EQ(zthtest::ReadWholeFile(title + "/report.txt"), "33 33 [b]\r\n");
}

// Without a place for the title's files, a title asked to be confined does
// not run at all.
TEST_F(Confinement, NoOverlayNoRun) {
  Write(title + "/t.zs", "FILECREATE F 'made.txt'\nFILECLOSE F\n");
  Write(root + "/notafolder", "");
  const zthtest::ProgramResult r = Play({"--confine", "t.zs"}, {"HOME=" + root + "/notafolder"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("The title cannot be confined"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(title + "/made.txt"));
}

}  // namespace
