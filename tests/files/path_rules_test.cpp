// The rules under the file commands: command-line words, wildcards and the
// kind of drive that holds a path.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drive_info.h"
#include "player/command_words.h"
#include "player/wildcard.h"

namespace {

using Words = std::vector<std::string>;

TEST(CommandWords, SplitAsTheOldCommandLineParserDid) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"   ", {}},
      {"prog a  b\tc", {"prog", "a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" \"two words\"", {"C:\\Program Files\\x.exe", "two words"}},
      {"p a\\\\b \\\"q\\\"", {"p", "a\\\\b", "\"q\""}},          // plain backslashes stay
      {"p \"a\\\\\" b", {"p", "a\\", "b"}},                       // 2n backslashes + quote
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},                          // 2n+1 backslashes + quote
      {"p \"say \"\"hi\"\"\" x", {"p", "say \"hi\"", "x"}},       // doubled quote inside quotes
      {"p \"\" \"open to the end", {"p", "", "open to the end"}},
      {"p x;rm -rf y|z", {"p", "x;rm", "-rf", "y|z"}},            // no shell: just words
      {"pro\"g name\"x arg", {"prog namex", "arg"}},
      {"c:\\dir\\tool.exe \\\\server\\share", {"c:\\dir\\tool.exe", "\\\\server\\share"}},
  };
  // The whole vector is compared, so the number and order of words count too: a blank line must
  // give an empty list, not one empty word.
  for (const Case& c : cases) EXPECT_EQ(zanth::SplitCommandWords(c.line), c.words) << c.line;
}

// ? takes exactly one character, so "ac" fails a?c, while * takes any run, the empty one included.
// "*.*" matches "readme", so a dot in the pattern does not demand a dot in the name. The last case
// has no b to find and must come out false.
TEST(Wildcards, MatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "readme", true},     {"*.*", ".profile", true},  {"*", "a.b.c", true},
      {"*.TXT", "notes.txt", true}, {"*.txt", "notes.txt.gz", false}, {"a?c", "ABC", true},
      {"a?c", "ac", false},        {"read*.*", "readme", true}, {"x*y*z", "xAyBz", true},
      {"x*y*z", "xyzq", false},    {"data.bin", "DATA.BIN", true}, {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zanth::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Wildcards, TargetNamesTakeThePiecesOfTheSource) {
  struct Case {
    const char* target;
    const char* source;
    const char* result;
  } cases[] = {
      {"*.bak", "notes.txt", "notes.bak"}, {"*.*", "notes.txt", "notes.txt"}, {"*.*", "README", "README"},
      {"*.old", "a.txt", "a.old"},         {"x?z.*", "abc.d", "xbz.d"},       {"??.t?t", "abcdef.dat", "ab.tat"},
      {"new.txt", "old.dat", "new.txt"},   {"*", "a.txt", "a"},               {"a*", "xyz.q", "ayz"},
  };
  for (const Case& c : cases) EXPECT_EQ(zanth::WildcardTarget(c.target, c.source), c.result) << c.target << " " << c.source;
}

TEST(DriveKind, DecidedByTheMountThatHoldsThePath) {
  // A fake sysfs: disk sdb is removable (partition sdb1), sda is not.
  char templ[] = "/tmp/zanth-sysfs-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string sys = templ;
  std::filesystem::create_directories(sys + "/sdb/sdb1");
  std::filesystem::create_directories(sys + "/sda");
  // Only the disk folders hold a removable flag; sdb1 has none of its own, so kRemovable for the
  // stick must come from its disk sdb.
  std::ofstream(sys + "/sdb/removable") << "1\n";
  std::ofstream(sys + "/sda/removable") << "0\n";
  std::ofstream(sys + "/sdb/sdb1/partition") << "1\n";
  // The real sysfs lists partitions next to disks; a link stands in for that.
  std::filesystem::create_directory_symlink(sys + "/sdb/sdb1", sys + "/sdb1");

  // These lines are in the mounts format, where \040 stands for a space in a mount point. The
  // mount that holds a path is the longest mount point that is a whole-component prefix. So
  // /mnt/network is fixed rather than under /mnt/net, and the tmpfs inside the stick is fixed
  // although the stick is removable.
  const std::string mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "//server/share /mnt/net cifs rw 0 0\n"
      "/dev/sr0 /media/cd iso9660 ro 0 0\n"
      "/dev/sdb1 /media/my\\040stick vfat rw 0 0\n"
      "tmpfs /media/my\\040stick/inner tmpfs rw 0 0\n"
      "host:/export /mnt/nfs nfs4 rw 0 0\n";
  using platform::DriveKind;
  struct Case {
    const char* path;
    DriveKind kind;
  } cases[] = {
      {"/home/x", DriveKind::kFixed},          {"/mnt/net/a/b", DriveKind::kRemote},
      {"/mnt/network", DriveKind::kFixed},     {"/media/cd", DriveKind::kCdRom},
      {"/media/my stick/f", DriveKind::kRemovable}, {"/media/my stick/inner/f", DriveKind::kFixed},
      {"/mnt/nfs", DriveKind::kRemote},
  };
  // The fake sysfs root is passed in, so the real /sys is never read.
  for (const Case& c : cases)
    EXPECT_EQ(platform::DriveKindFromMounts(mounts, c.path, sys), c.kind) << c.path;
  std::filesystem::remove_all(sys);
}

}  // namespace
