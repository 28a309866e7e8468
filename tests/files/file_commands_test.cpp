// The FILE, DIR and DRIVE commands, run as scripts in a temporary folder.
// Every table runs twice: trusted, and confined (ZANTH_CONFINE=1), where the
// bytes land in the title's overlay instead and the title's folder must not
// change at all. The expectations are the same: only where the bytes are
// differs.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/file_view.h"
#include "player/title_overlay_folder.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_snapshot.h"

namespace {

enum class Mode { kTrusted, kConfined };

// Each test runs twice, once per Mode. For kConfined, SetUp points XDG_DATA_HOME at data_ and sets
// ZANTH_CONFINE=1 so the player confines the title, and TearDown puts both variables back. Run,
// ReadFile and Exists hide the ScriptFolder versions so the test bodies are the same in both
// modes.
class FileCommands : public ScriptFolder, public testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    ScriptFolder::SetUp();
    // A trusted run needs nothing beyond ScriptFolder's own setup.
    if (GetParam() != Mode::kConfined) return;
    const char* data = getenv("XDG_DATA_HOME");
    if (data) savedDataHome_ = data;
    // Whether the variable existed is kept apart from its value, so TearDown can tell "unset" from
    // "set to empty" and restore the same state.
    hadDataHome_ = data != nullptr;
    // Overlays then land in this test's own temporary folder and never under the real user's data
    // folder.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    setenv("ZANTH_CONFINE", "1", 1);
    // This is built from the same TitleKey the player uses, so it names the folder the player
    // itself creates. The trailing slash lets Where append a relative name directly.
    overlay_ = data_.path() + "/zanth/titles/" + zanth::TitleKey(folder_) + "/title/";
  }
  void TearDown() override {
    // Only a confined run changed the environment, so only it has anything to restore.
    if (GetParam() == Mode::kConfined) {
      unsetenv("ZANTH_CONFINE");
      if (hadDataHome_) {
        setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
      } else {
        unsetenv("XDG_DATA_HOME");
      }
    }
    ScriptFolder::TearDown();
  }

  // Confined, a run must leave the title's folder exactly as it was.
  std::string Run(const std::string& script) {
    // Trusted scripts take the base path unchanged.
    if (GetParam() != Mode::kConfined) return ScriptFolder::Run(script);
    WriteFile("t.zs", script);
    // The snapshot is taken after t.zs is written, so the script file itself is not counted as a
    // change.
    const zthtest::TreeSnapshot before = zthtest::SnapshotTree(folder_);
    std::string printed = harness_.RunCommandLine({"ZanthScr", "t.zs"});
    EXPECT_EQ(zthtest::SnapshotTree(folder_), before) << "the title's folder changed";
    // Checking that the overlay exists shows the run really was confined, not merely that it wrote
    // nothing.
    EXPECT_TRUE(std::filesystem::is_directory(overlay_)) << overlay_;
    return printed;
  }

  // Where the bytes of `name` (relative to the title's folder) are: for a
  // confined title its overlay's copy when there is one, "" when the overlay
  // marks it deleted, else the title's own file.
  std::string Where(const std::string& name) const {
    // Trusted names are used as they stand, relative to the script folder.
    if (GetParam() != Mode::kConfined) return name;
    const std::string copy = overlay_ + name;
    // symlink_status counts a link in the overlay as the overlay's own entry even when it leads
    // nowhere, instead of falling back to the title's file.
    if (std::filesystem::exists(std::filesystem::symlink_status(copy))) return copy;
    const size_t slash = name.rfind('/');
    // For "sub/x.txt", slash is 3 and the marker is overlay_ + "sub/.zanth-deleted.x.txt". For
    // "a.txt", rfind gives npos, npos + 1 wraps to 0, and the marker is overlay_ +
    // ".zanth-deleted.a.txt".
    const std::string marker = overlay_ + name.substr(0, slash + 1) + ".zanth-deleted." + name.substr(slash + 1);
    if (std::filesystem::exists(marker)) return "";
    return name;
  }
  // Both helpers go through Where, so one expectation covers the title's own file, the overlay's
  // copy and a deleted entry.
  std::string ReadFile(const std::string& name) const { return ScriptFolder::ReadFile(Where(name)); }
  bool Exists(const std::string& name) const { return ScriptFolder::Exists(Where(name)); }

  // Made for both parameters but used only by confined runs.
  zthtest::TempDir data_{"zanth_data"};
  std::string overlay_;
  std::string savedDataHome_;
  bool hadDataHome_ = false;
};

// The suffix names the mode in each test name, so a failure shows which mode broke.
INSTANTIATE_TEST_SUITE_P(BothWays, FileCommands, testing::Values(Mode::kTrusted, Mode::kConfined),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param == Mode::kTrusted ? "Trusted" : "Confined");
                         });

TEST_P(FileCommands, ReadsLinesOfAtMost254BytesAndEndsWithTheFile) {
  // 300 + 2 + 3 + 2 + 1 + 1 + 1 + 1 = 311 bytes, which the last check uses to show that reading
  // and the refused write left the file whole.
  WriteFile("in.txt", std::string(300, 'a') + "\r\nabc\r\nx" + std::string(1, '\0') + "y\n");
  const std::string err = Run(
      "VARSET L5 'old'\n"
      "FILEOPEN F 'IN.TXT'\n"
      "FILEREAD L1 F\nFILEREAD L2 F\nFILEREAD L3 F\nFILEEOF E1 F\n"
      "FILEREAD L4 F\nFILEEOF E2 F\nFILEREAD L5 F\n"
      "FILEWRITE F 'not written: the file is open for reading'\n"
      "FILECLOSE F\n");
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(Var("L1"), std::string(254, 'a'));
  // The 300-byte line is split into 254 + 46; the CR LF after it ends the second piece.
  EXPECT_EQ(Var("L2"), std::string(46, 'a'));
  EXPECT_EQ(Var("L3"), "abc");
  EXPECT_EQ(Var("E1"), "0");
  EXPECT_EQ(Var("L4"), "x");  // a zero byte ends the text
  EXPECT_EQ(Var("E2"), "1");
  EXPECT_EQ(Var("L5"), "");  // removed at the end of the file
  // After FILECLOSE the handle variable is empty.
  EXPECT_EQ(Var("F"), "");
  EXPECT_EQ(ReadFile("in.txt").size(), 311u);
}

TEST_P(FileCommands, WritesAppendsAndMeasures) {
  // S1 measures through the open handle: "one" plus CR LF is 5 bytes. The second line makes it 10.
  const std::string err = Run(
      "FILECREATE F 'out.txt'\nFILEWRITE F 'one'\nFILESIZE S1 F\nFILECLOSE F\n"
      "FILEAPPEND G 'out.txt'\nFILEWRITE G 'two'\nFILECLOSE G\n"
      "FILEAPPEND H 'new.txt'\nFILECLOSE H\n"
      "FILESIZE S2 'out.txt'\nFILESIZE S3 'missing.txt'\n"
      "FILEEXISTS X1 'OUT.TXT'\nFILEEXISTS X2 'missing.txt'\nDIRMAKE D 'sub'\nFILEEXISTS X3 'sub'\n");
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(ReadFile("out.txt"), "one\r\ntwo\r\n");
  EXPECT_TRUE(Exists("new.txt"));
  EXPECT_EQ(Var("S1"), "5");
  EXPECT_EQ(Var("S2"), "10");
  EXPECT_EQ(Var("S3"), "0");
  EXPECT_EQ(Var("X1"), "1");
  EXPECT_EQ(Var("X2"), "0");
  // X3 stays 0 because FILEEXISTS does not count a folder as a file.
  EXPECT_EQ(Var("X3"), "0");  // a folder is no file
}

// A named pipe without a writer must neither hang an open nor a copy.
TEST_P(FileCommands, NamedPipesDoNotHang) {
  // The pipe is made relative to the current folder, the same folder the script names it from.
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  const std::string err = Run("FILEEXISTS X 'pipe'\nFILEOPEN F 'pipe'\nFILEREAD L F\nFILEEOF E F\nFILECOPY C 'pipe' 'copy'\n");
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(Var("X"), "1");
  EXPECT_EQ(Var("L"), "");
  EXPECT_EQ(Var("E"), "1");
  EXPECT_EQ(Var("C"), "0");
  EXPECT_FALSE(Exists("copy"));
}

// Numbers out of range, of empty slots and of slots that the interpreter
// itself uses (the debug file) are all bad file numbers.
TEST_P(FileCommands, BadFileNumbersStopTheScript) {
  // script is the whole input, line the text the error quotes, and lineNumber the 1-based line it
  // reports.
  struct Case {
    const char* script;
    const char* line;
    int lineNumber;
  } cases[] = {
      {"FILEREAD L 4999\n", "FILEREAD L 4999", 1},
      {"FILEREAD L 5064\n", "FILEREAD L 5064", 1},
      {"FILEEOF L 5003\n", "FILEEOF L 5003", 1},
      {"DEBUGFILE 'd.log'\nFILEWRITE 5000 'x'\n", "FILEWRITE 5000 'x'", 2},
      {"FILECREATE F 'a.txt'\nFILECLOSE F\nFILECLOSE F\n", "FILECLOSE F", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Every case stops with the same message shape, so only the quoted line and its number vary.
    EXPECT_EQ(ErrorText(Run(c.script)), std::string(" Bad file parameter:\n    ") + c.line +
                                            "\n  In script file: t.zs  At line number: " +
                                            std::to_string(c.lineNumber) + ".\n");
  }
}

TEST_P(FileCommands, SixtyFourSlotsInUseMakeEveryOpenFail) {
  WriteFile("exists.txt", "x");
  // DEBUGFILE takes slot 5000, so the 64 FILECREATEs that follow fill 5001 to 5063. The 64th finds
  // no slot and gets 0.
  std::string script = "DEBUGFILE 'd.log'\n";
  for (int i = 1; i <= 64; ++i) script += "FILECREATE F" + std::to_string(i) + " 'f" + std::to_string(i) + ".txt'\n";
  // With every slot taken even FILEEXISTS answers 0. Closing F10 frees one, and the same check
  // then succeeds.
  script += "FILEEXISTS X1 'exists.txt'\nFILEOPEN O 'exists.txt'\nFILECLOSE F10\nFILEEXISTS X2 'exists.txt'\n";
  EXPECT_EQ(ErrorText(Run(script)), "");
  EXPECT_EQ(Var("F1"), "5001");
  EXPECT_EQ(Var("F63"), "5063");
  EXPECT_EQ(Var("F64"), "0");
  EXPECT_EQ(Var("X1"), "0");
  EXPECT_EQ(Var("O"), "0");
  EXPECT_EQ(Var("X2"), "1");
}

TEST_P(FileCommands, WildcardCopyRenameAndDelete) {
  WriteFile("a.txt", "A");
  WriteFile("B.TXT", "B");
  WriteFile("c.dat", "C");
  WriteFile("ro.txt", "R");
  // Mode 0444 makes ro.txt read-only for R5 and, later, for R6's wildcard.
  chmod("ro.txt", 0444);
  std::filesystem::create_directories("sub/inner");
  WriteFile("sub/x.txt", "X");
  const std::string err = Run(
      "FILECOPY R1 '*.txt' '*.bak'\n"
      "FILERENAME R2 'a.txt' '*.old'\n"
      "FILERENAME R3 'b.txt' 'A.OLD'\n"
      "FILECOPY R4 'c.dat' 'C.DAT'\n"
      "FILEDELETE R5 'ro.txt'\n"
      "FILEDELETE R6 '*.BAK'\n"
      "FILEDELETE R7 'sub'\n"
      "FILECOPY R8 'missing.txt' 'z.txt'\n"
      "FILECOPY R9 '*.none' 'q'\n"
      "FILECOPY R10 'c.dat' 'sub'\n");
  EXPECT_EQ(ErrorText(err), "");
  // R1 copies a.txt, B.TXT and ro.txt to a.bak, B.bak and ro.bak, keeping each stem. R6 then
  // deletes all three, matching ".BAK" without regard to case.
  EXPECT_EQ(Var("R1"), "1");
  EXPECT_EQ(Var("R2"), "1");
  EXPECT_EQ(ReadFile("a.old"), "A");
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_EQ(Var("R3"), "0");  // never replaces
  EXPECT_EQ(ReadFile("B.TXT"), "B");
  EXPECT_EQ(Var("R4"), "0");  // same file
  EXPECT_EQ(ReadFile("c.dat"), "C");
  EXPECT_EQ(Var("R5"), "0");  // read-only
  EXPECT_TRUE(Exists("ro.txt"));
  EXPECT_EQ(Var("R6"), "1");
  for (const char* gone : {"a.bak", "B.bak", "ro.bak"}) EXPECT_FALSE(Exists(gone)) << gone;
  // Deleting a folder name removes the files in it, while its subfolder inner stays.
  EXPECT_EQ(Var("R7"), "1");
  EXPECT_FALSE(Exists("sub/x.txt"));
  EXPECT_TRUE(Exists("sub/inner"));
  EXPECT_EQ(Var("R8"), "0");
  // A wildcard that matches nothing still counts as success, unlike the single missing file of R8.
  EXPECT_EQ(Var("R9"), "1");
  // A folder as the target copies into it under the source's name.
  EXPECT_EQ(Var("R10"), "1");
  EXPECT_EQ(ReadFile("sub/c.dat"), "C");
}

TEST_P(FileCommands, FindAttributesAndTemporaryNames) {
  WriteFile("b.txt", "");
  WriteFile("A.txt", "");
  WriteFile("c.dat", "");
  WriteFile(".hidden", "");
  WriteFile("ro.txt", "");
  chmod("ro.txt", 0444);
  std::filesystem::create_directory("dir");
  const std::string err = Run(
      "FILEFIND F1 '*.TXT'\nFILEFINDNEXT F2\nFILEFINDNEXT F3\nVARSET F4 'old'\nFILEFINDNEXT F4\n"
      "FILEFIND F5 'nothing*'\n"
      "FILEGETATTRIB A1 'c.dat'\nFILEGETATTRIB A2 'ro.txt'\nFILEGETATTRIB A3 'dir'\n"
      "FILEGETATTRIB A4 '.hidden'\nFILEGETATTRIB A5 'missing'\n"
      "FILESETATTRIB 'ro.txt' 0\nFILEGETATTRIB A6 'ro.txt'\n"
      "FILESETATTRIB 'c.dat' 1\nFILEGETATTRIB A7 'C.DAT'\n"
      "FILETEMP T1 'temporary.txt'\nFILETEMP T2 'temporary.txt'\n");
  EXPECT_EQ(ErrorText(err), "");
  // The matches come back as full paths. F4 past the last match empties even a variable that held
  // a value.
  EXPECT_EQ(Var("F1"), folder_ + "/A.txt");
  EXPECT_EQ(Var("F2"), folder_ + "/b.txt");
  EXPECT_EQ(Var("F3"), folder_ + "/ro.txt");
  EXPECT_EQ(Var("F4"), "");
  EXPECT_EQ(Var("F5"), "");
  EXPECT_EQ(Var("A1"), "32");
  // 33 is the 32 of an ordinary file plus 1 for read-only; 34 is 32 plus 2, given to the dot name;
  // a folder is 16.
  EXPECT_EQ(Var("A2"), "33");
  EXPECT_EQ(Var("A3"), "16");
  EXPECT_EQ(Var("A4"), "34");
  EXPECT_EQ(Var("A5"), "0");
  // FILESETATTRIB 0 clears read-only and 1 sets it. A7 finds c.dat through the upper-case name.
  EXPECT_EQ(Var("A6"), "32");
  EXPECT_EQ(Var("A7"), "33");
  const std::string t1 = Var("T1"), t2 = Var("T2");
  EXPECT_NE(t1, t2);
  for (const std::string& t : {t1, t2}) {
    // Each temporary name starts with the first three letters of the given name inside the script
    // folder. Two calls give different names, and neither file is created.
    EXPECT_EQ(t.rfind(folder_ + "/tem", 0), 0u) << t;
    EXPECT_FALSE(Exists(t)) << t;
  }
}

TEST_P(FileCommands, PathsAndPieces) {
  std::filesystem::create_directory("sub");
  // Drive letter Q maps to the script folder, which is why the "q:\x" paths below resolve under
  // folder_.
  setenv("ZANTH_DRIVE_Q", folder_.c_str(), 1);
  const std::string err = Run(
      "FILEFULLPATH P1 'sub\\..\\x\\y.txt'\n"
      "FILEPIECES P2 0 0 1 1 'q:\\x\\readme.txt'\n"
      "FILEPIECES P3 1 1 0 0 'q:\\x\\readme.txt'\n"
      "FILEPIECES P4 1 1 1 1 'SUB'\n"
      "FILEPIECES P5 0 0 1 0 'a.b.c'\n"
      "FILEPIECES P6 256 0 0 1 'a.b.c'\n");
  // Unset at once so the mapping does not leak into later tests.
  unsetenv("ZANTH_DRIVE_Q");
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(Var("P1"), folder_ + "/x/y.txt");
  // The four flags select drive, folder, name and extension: P2 keeps the last two, P3 the first
  // two.
  EXPECT_EQ(Var("P2"), "readme.txt");
  EXPECT_EQ(Var("P3"), folder_ + "/x/");
  // SUB is an existing folder, so all four flags give the folder path with a trailing slash and no
  // file name.
  EXPECT_EQ(Var("P4"), folder_ + "/sub/");
  // Only the part after the last dot is the extension, so the name of "a.b.c" is "a.b".
  EXPECT_EQ(Var("P5"), "a.b");
  EXPECT_EQ(Var("P6"), ".c");  // only the lowest byte of a flag counts
}

TEST_P(FileCommands, FoldersAndDrives) {
  const std::string err = Run(
      "DIRMAKE M1 'New'\nDIRMAKE M2 'new'\nDIREXISTS E1 'NEW'\nDIREXISTS E2 'none'\n"
      "DIRCHANGE C1 'none'\nDIRCURRENT D1\nDIRCHANGE C2 'new'\nDIRCURRENT D2\nDIRCHANGE C3 '..'\n"
      "DIRREMOVE R1 'new'\nDIRREMOVE R2 'new'\n"
      "DRIVEAVAIL A1 '.'\nDRIVESIZE S1 '.'\nDRIVEAVAIL A2 'none\\deeper'\n"
      "FILECDROM K1 '.'\nFILEREMOTE K2 '.'\n");
  EXPECT_EQ(ErrorText(err), "");
  EXPECT_EQ(Var("M1"), "1");
  EXPECT_EQ(Var("M2"), "0");  // names match without regard to case
  EXPECT_EQ(Var("E1"), "1");
  EXPECT_EQ(Var("E2"), "0");
  EXPECT_EQ(Var("C1"), "0");
  EXPECT_EQ(Var("D1"), folder_);
  EXPECT_EQ(Var("C2"), "1");
  // DIRCURRENT reports the folder with the case it was made with ("New"), not the case DIRCHANGE
  // used.
  EXPECT_EQ(Var("D2"), folder_ + "/New");
  EXPECT_EQ(Var("C3"), "1");
  EXPECT_EQ(Var("R1"), "1");
  EXPECT_EQ(Var("R2"), "0");
  EXPECT_GT(std::stoll(Var("A1")), 0);
  EXPECT_GE(std::stoll(Var("S1")), std::stoll(Var("A1")));
  // Space on a path that does not exist is reported as 0 rather than as an error.
  EXPECT_EQ(Var("A2"), "0");
  EXPECT_EQ(Var("K1"), "0");
  EXPECT_EQ(Var("K2"), "0");
}

TEST_P(FileCommands, FileListNeedsTheWindow) {
  EXPECT_EQ(ErrorText(Run("DEBUGFILE 'd.log'\nFILELIST\n")),
            " A window hasn't been created yet (use ScreenGraphics first).\n"
            "  In script file: t.zs  At line number: 2.\n");
}

}  // namespace
