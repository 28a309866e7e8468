// The title's view: the player's naming rule (player/title_view.h) over the
// file view's mechanics (platform/file_view.h), as the file layer and other
// callers (an MCI device opening a sound file, say) rely on them.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_view.h"
#include "platform/paths.h"
#include "player/title_overlay_folder.h"
#include "player/title_view.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, so a test can write a nested file in one call.
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test starts with Title/Data/Level1.dat, Title/readme.txt and outside.txt beside Title. The
// current folder is Title, so relative names resolve against the title. TearDown ends the view and
// then restores the previous current folder.
class FileView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected paths are compared with what the view reports. Using the canonical path keeps
    // the two equal when the temporary folder is reached through a link.
    root = fs::canonical(dir_.path()).string();
    title = root + "/Title";
    overlay = root + "/overlay";
    Write(title + "/Data/Level1.dat", "level one");
    Write(title + "/readme.txt", "read me");
    Write(root + "/outside.txt", "outside");
    previous_ = fs::current_path();
    fs::current_path(title);
  }
  void TearDown() override {
    view.End();
    fs::current_path(previous_);
  }
  void Confine(uint64_t limit = platform::kDefaultOverlayLimitBytes) {
    ASSERT_TRUE(view.Confine({title, overlay, limit}));
  }
  // Sorting makes the comparisons independent of listing order.
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  zanth::TitleView view;
  zthtest::TempDir dir_{"zanth_view"};
  fs::path previous_;
  std::string root, title, overlay;
};

TEST_F(FileView, TrustedResolutionIsThePathMapping) {
  for (const char* name : {"DATA\\LEVEL1.DAT", "readme.txt", "new\\file.txt", "C:\\tmp\\x"}) {
    // Unconfined, both uses of a path resolve exactly as platform::MapPath maps it.
    EXPECT_EQ(view.ResolvePath(name, zanth::PathUse::kRead), platform::MapPath(name)) << name;
    EXPECT_EQ(view.ResolvePath(name, zanth::PathUse::kWrite), platform::MapPath(name)) << name;
  }
  EXPECT_FALSE(view.Confined());
}

TEST_F(FileView, ConfinedReadsSeeTheOverlayFirstAndWritesLandThere) {
  Confine();
  // Reads of the title and of anything else are the real files.
  EXPECT_EQ(view.ResolvePath("data\\level1.DAT", zanth::PathUse::kRead), title + "/Data/Level1.dat");
  // A read outside the title also reaches the real file, with the case matched on disk.
  EXPECT_EQ(view.ResolvePath("..\\OUTSIDE.TXT", zanth::PathUse::kRead), root + "/outside.txt");
  EXPECT_EQ(view.ResolvePath("missing.txt", zanth::PathUse::kRead), "");
  // A write: the overlay's mirror, its folders made; afterwards reads find it.
  const std::string written = view.ResolvePath("Data\\Saves\\slot.sav", zanth::PathUse::kWrite);
  EXPECT_EQ(written, "");  // the folder "Saves" does not exist in the view
  EXPECT_TRUE(view.Files().MakeFolder(view.FullPath("data\\saves")));
  const std::string slot = view.ResolvePath("DATA\\SAVES\\Slot.sav", zanth::PathUse::kWrite);
  // The overlay mirror keeps the title's existing "Data", the new folder's name as made ("saves")
  // and the file name as written ("Slot.sav").
  EXPECT_EQ(slot, overlay + "/title/Data/saves/Slot.sav");
  Write(slot, "saved");
  EXPECT_EQ(view.ResolvePath("data\\Saves\\SLOT.SAV", zanth::PathUse::kRead), slot);
  // A write outside the title goes to the overlay under the path's own name.
  EXPECT_EQ(view.ResolvePath("../outside.txt", zanth::PathUse::kWrite), overlay + "/other" + root + "/outside.txt");
  // Writing outside the title goes to overlay/other followed by the absolute path, and the real
  // outside.txt keeps its bytes.
  EXPECT_EQ(zthtest::ReadWholeFile(root + "/outside.txt"), "outside");
}

TEST_F(FileView, DeletedEntriesLeaveTheViewAndListingsMerge) {
  Confine();
  const std::string data = view.FullPath("data");
  bool inOverlay = false;
  ASSERT_TRUE(view.Open("data\\new.dat", O_RDWR | O_CREAT | O_TRUNC, &inOverlay));
  // A file created in the view exists only in the overlay, and Open reports that through
  // inOverlay.
  EXPECT_TRUE(inOverlay);
  std::vector<std::string> names;
  ASSERT_TRUE(view.Files().List(data, names));
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", "..", "Level1.dat", "new.dat"}));

  EXPECT_TRUE(view.Files().Delete(data + "/Level1.dat"));
  // Deleting the title's file in the view leaves the real file in place; the view hides it.
  EXPECT_TRUE(fs::exists(title + "/Data/Level1.dat"));
  EXPECT_EQ(view.ResolvePath("data\\level1.dat", zanth::PathUse::kRead), "");
  ASSERT_TRUE(view.Files().List(data, names));
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", "..", "new.dat"}));

  // The folder, emptied in the view, goes; made anew it starts empty.
  EXPECT_FALSE(view.Files().RemoveFolder(data));
  // RemoveFolder fails while new.dat is still listed, and succeeds once the view shows the folder
  // empty.
  EXPECT_TRUE(view.Files().Delete(data + "/new.dat"));
  EXPECT_TRUE(view.Files().RemoveFolder(data));
  EXPECT_FALSE(view.Files().Stat(data));
  EXPECT_TRUE(view.Files().MakeFolder(data));
  ASSERT_TRUE(view.Files().List(data, names));
  // A folder made again starts empty: the title's Level1.dat, deleted earlier, does not come back
  // into view.
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", ".."}));
  EXPECT_TRUE(fs::exists(title + "/Data/Level1.dat"));

  // The marker names are the view's own: no script may make one.
  EXPECT_EQ(view.ResolvePath(".zanth-deleted.readme.txt", zanth::PathUse::kWrite), "");

  // The title's folder, empty in the view, stays: its writes still land.
  EXPECT_TRUE(view.Files().RemoveFolder(data));
  // With readme.txt hidden too, the title's folder lists only "." and "..". RemoveFolder on it
  // still fails, and new writes keep landing in overlay/title.
  EXPECT_TRUE(view.Files().Delete(view.FullPath("readme.txt")));
  ASSERT_TRUE(view.Files().List(title, names));
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", ".."}));
  EXPECT_FALSE(view.Files().RemoveFolder(title));
  EXPECT_EQ(view.ResolvePath("again.txt", zanth::PathUse::kWrite), overlay + "/title/again.txt");
}

TEST_F(FileView, RenamesCopiesAndModesWorkOnCopies) {
  Confine();
  const std::string readme = view.FullPath("readme.txt");
  EXPECT_TRUE(view.Files().Rename(readme, view.FullPath("renamed.txt")));
  // Rename refuses an existing target and refuses folders, but Copy may replace the target file.
  EXPECT_FALSE(view.Files().Rename(view.FullPath("renamed.txt"), view.FullPath("data\\level1.dat")));
  EXPECT_FALSE(view.Files().Rename(view.FullPath("data"), view.FullPath("other")));
  EXPECT_TRUE(view.Files().Copy(view.FullPath("renamed.txt"), view.FullPath("data\\level1.dat")));
  EXPECT_EQ(zthtest::ReadWholeFile(view.ResolvePath("data\\level1.dat", zanth::PathUse::kRead)), "read me");
  // SetMode changes only the view's copy. Afterwards delete, copy onto it and opening for writing
  // all fail, while the real readme.txt keeps its owner write bit.
  EXPECT_TRUE(view.Files().SetMode(view.FullPath("renamed.txt"), 0444));
  EXPECT_FALSE(view.Files().Delete(view.FullPath("renamed.txt")));  // read-only
  EXPECT_FALSE(view.Files().Copy(view.FullPath("data\\level1.dat"), view.FullPath("renamed.txt")));
  bool inOverlay = false;
  EXPECT_FALSE(view.Open("renamed.txt", O_RDWR, &inOverlay));
  EXPECT_EQ(zthtest::ReadWholeFile(title + "/readme.txt"), "read me");
  EXPECT_EQ(zthtest::ReadWholeFile(title + "/Data/Level1.dat"), "level one");
  EXPECT_EQ(fs::status(title + "/readme.txt").permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST_F(FileView, TheCapFailsWritesAsAFullDisk) {
  Confine(64 * 1024);
  const uint64_t freeAtStart = view.Files().FreeBytes();
  // The free space reported starts at exactly the 64 KiB cap.
  EXPECT_EQ(freeAtStart, 64u * 1024u);
  bool inOverlay = false;
  ASSERT_TRUE(view.Open("big.bin", O_RDWR | O_CREAT | O_TRUNC, &inOverlay));
  EXPECT_EQ(view.Files().FreeBytes(), freeAtStart - 4096);  // every entry counts 4096 bytes
  // Grow grants 65536 − 4096 = 61440 bytes, all that is left, and after that 0. A new name then
  // resolves to "" and Open fails with ENOSPC.
  EXPECT_EQ(view.Grow(100000), freeAtStart - 4096);  // what fits, no more
  EXPECT_EQ(view.Grow(1), 0u);
  EXPECT_EQ(view.ResolvePath("another.txt", zanth::PathUse::kWrite), "");
  EXPECT_FALSE(view.Open("another.txt", O_RDWR | O_CREAT | O_TRUNC, &inOverlay));
  EXPECT_EQ(errno, ENOSPC);
  // A new start measures what the overlay holds.
  view.End();
  // After End and a new Confine, free space is measured from what the overlay holds: only the
  // empty big.bin's 4096-byte entry counts, not the bytes granted by Grow.
  Confine(64 * 1024);
  EXPECT_EQ(view.Files().FreeBytes(), freeAtStart - 4096);
}

TEST_F(FileView, TheCurrentFolderIsTheView) {
  Confine();
  // Confined, the current folder starts at the title.
  EXPECT_EQ(view.CurrentFolder(), title);
  EXPECT_TRUE(view.Files().MakeFolder(view.FullPath("Made")));
  EXPECT_TRUE(view.ChangeFolder(view.FullPath("made")));
  // FullPath("") gives the current folder with the case it was made with, and ".." leads back to
  // the title.
  EXPECT_EQ(view.FullPath(""), title + "/Made");
  EXPECT_EQ(view.FullPath("..\\README.TXT"), title + "/readme.txt");
  EXPECT_FALSE(view.ChangeFolder(view.FullPath("none")));
  // Changing to a missing folder or to a file fails and leaves the current folder as it was.
  EXPECT_FALSE(view.ChangeFolder(view.FullPath("..\\readme.txt")));
  EXPECT_EQ(view.CurrentFolder(), title + "/Made");
}

TEST_F(FileView, TitleKeysAreStableNamesOfTheFolder) {
  const std::string key = zanth::TitleKey(title);
  // The key is the folder's last name, a dash and 12 lower-case hex digits.
  EXPECT_TRUE(std::regex_match(key, std::regex("Title-[0-9a-f]{12}"))) << key;
  fs::create_directory_symlink(title, root + "/link");
  EXPECT_EQ(zanth::TitleKey(root + "/link"), key);  // the same title by another route
  Write(root + "/other/Title/x", "");
  // Another folder with the same last name gets a different key, so titles with the same folder
  // name do not share an overlay.
  EXPECT_NE(zanth::TitleKey(root + "/other/Title"), key);
  EXPECT_EQ(zanth::TitleKey("/").substr(0, 5), "root-");

  const char* data = getenv("XDG_DATA_HOME");
  const std::string savedData = data ? data : "";
  // An absolute XDG_DATA_HOME is used directly, with zanth/titles appended.
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(zanth::TitlesFolder(), "/data/home/zanth/titles");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  // HOME is given a value, or kept as it was, so the fallback below has one to use.
  setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
  EXPECT_EQ(zanth::TitlesFolder(), std::string(getenv("HOME")) + "/.local/share/zanth/titles");
  // The caller's XDG_DATA_HOME, or its absence, is restored for later tests.
  if (data) {
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
