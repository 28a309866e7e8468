// The file view's contract (platform/file_view.h), as the file layer and
// other callers (an MCI device opening a sound file, say) rely on it.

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
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class FileView : public ::testing::Test {
 protected:
  void SetUp() override {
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
    platform::EndConfinement();
    fs::current_path(previous_);
  }
  void Confine(uint64_t limit = platform::kDefaultOverlayLimitBytes) {
    ASSERT_TRUE(platform::BeginConfinement({title, overlay, limit}));
  }
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  zthtest::TempDir dir_{"zanth_view"};
  fs::path previous_;
  std::string root, title, overlay;
};

TEST_F(FileView, TrustedResolutionIsThePathMapping) {
  for (const char* name : {"DATA\\LEVEL1.DAT", "readme.txt", "new\\file.txt", "C:\\tmp\\x"}) {
    EXPECT_EQ(platform::ResolvePath(name, platform::PathUse::kRead), platform::MapPath(name)) << name;
    EXPECT_EQ(platform::ResolvePath(name, platform::PathUse::kWrite), platform::MapPath(name)) << name;
  }
  EXPECT_FALSE(platform::Confined());
}

TEST_F(FileView, ConfinedReadsSeeTheOverlayFirstAndWritesLandThere) {
  Confine();
  // Reads of the title and of anything else are the real files.
  EXPECT_EQ(platform::ResolvePath("data\\level1.DAT", platform::PathUse::kRead), title + "/Data/Level1.dat");
  EXPECT_EQ(platform::ResolvePath("..\\OUTSIDE.TXT", platform::PathUse::kRead), root + "/outside.txt");
  EXPECT_EQ(platform::ResolvePath("missing.txt", platform::PathUse::kRead), "");
  // A write: the overlay's mirror, its folders made; afterwards reads find it.
  const std::string written = platform::ResolvePath("Data\\Saves\\slot.sav", platform::PathUse::kWrite);
  EXPECT_EQ(written, "");  // the folder "Saves" does not exist in the view
  EXPECT_TRUE(platform::ViewMakeFolder(platform::ViewFullPath("data\\saves")));
  const std::string slot = platform::ResolvePath("DATA\\SAVES\\Slot.sav", platform::PathUse::kWrite);
  EXPECT_EQ(slot, overlay + "/title/Data/saves/Slot.sav");
  Write(slot, "saved");
  EXPECT_EQ(platform::ResolvePath("data\\Saves\\SLOT.SAV", platform::PathUse::kRead), slot);
  // A write outside the title goes to the overlay under the path's own name.
  EXPECT_EQ(platform::ResolvePath("../outside.txt", platform::PathUse::kWrite), overlay + "/other" + root + "/outside.txt");
  EXPECT_EQ(zthtest::ReadWholeFile(root + "/outside.txt"), "outside");
}

TEST_F(FileView, DeletedEntriesLeaveTheViewAndListingsMerge) {
  Confine();
  const std::string data = platform::ViewFullPath("data");
  bool inOverlay = false;
  ASSERT_TRUE(platform::ViewOpen("data\\new.dat", O_RDWR | O_CREAT | O_TRUNC, &inOverlay));
  EXPECT_TRUE(inOverlay);
  std::vector<std::string> names;
  ASSERT_TRUE(platform::ViewList(data, names));
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", "..", "Level1.dat", "new.dat"}));

  EXPECT_TRUE(platform::ViewDelete(data + "/Level1.dat"));
  EXPECT_TRUE(fs::exists(title + "/Data/Level1.dat"));
  EXPECT_EQ(platform::ResolvePath("data\\level1.dat", platform::PathUse::kRead), "");
  ASSERT_TRUE(platform::ViewList(data, names));
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", "..", "new.dat"}));

  // The folder, emptied in the view, goes; made anew it starts empty.
  EXPECT_FALSE(platform::ViewRemoveFolder(data));
  EXPECT_TRUE(platform::ViewDelete(data + "/new.dat"));
  EXPECT_TRUE(platform::ViewRemoveFolder(data));
  EXPECT_FALSE(platform::ViewStat(data));
  EXPECT_TRUE(platform::ViewMakeFolder(data));
  ASSERT_TRUE(platform::ViewList(data, names));
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", ".."}));
  EXPECT_TRUE(fs::exists(title + "/Data/Level1.dat"));

  // The marker names are the view's own: no script may make one.
  EXPECT_EQ(platform::ResolvePath(".zanth-deleted.readme.txt", platform::PathUse::kWrite), "");

  // The title's folder, empty in the view, stays: its writes still land.
  EXPECT_TRUE(platform::ViewRemoveFolder(data));
  EXPECT_TRUE(platform::ViewDelete(platform::ViewFullPath("readme.txt")));
  ASSERT_TRUE(platform::ViewList(title, names));
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", ".."}));
  EXPECT_FALSE(platform::ViewRemoveFolder(title));
  EXPECT_EQ(platform::ResolvePath("again.txt", platform::PathUse::kWrite), overlay + "/title/again.txt");
}

TEST_F(FileView, RenamesCopiesAndModesWorkOnCopies) {
  Confine();
  const std::string readme = platform::ViewFullPath("readme.txt");
  EXPECT_TRUE(platform::ViewRename(readme, platform::ViewFullPath("renamed.txt")));
  EXPECT_FALSE(platform::ViewRename(platform::ViewFullPath("renamed.txt"), platform::ViewFullPath("data\\level1.dat")));
  EXPECT_FALSE(platform::ViewRename(platform::ViewFullPath("data"), platform::ViewFullPath("other")));
  EXPECT_TRUE(platform::ViewCopy(platform::ViewFullPath("renamed.txt"), platform::ViewFullPath("data\\level1.dat")));
  EXPECT_EQ(zthtest::ReadWholeFile(platform::ResolvePath("data\\level1.dat", platform::PathUse::kRead)), "read me");
  EXPECT_TRUE(platform::ViewSetMode(platform::ViewFullPath("renamed.txt"), 0444));
  EXPECT_FALSE(platform::ViewDelete(platform::ViewFullPath("renamed.txt")));  // read-only
  EXPECT_FALSE(platform::ViewCopy(platform::ViewFullPath("data\\level1.dat"), platform::ViewFullPath("renamed.txt")));
  bool inOverlay = false;
  EXPECT_FALSE(platform::ViewOpen("renamed.txt", O_RDWR, &inOverlay));
  EXPECT_EQ(zthtest::ReadWholeFile(title + "/readme.txt"), "read me");
  EXPECT_EQ(zthtest::ReadWholeFile(title + "/Data/Level1.dat"), "level one");
  EXPECT_EQ(fs::status(title + "/readme.txt").permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST_F(FileView, TheCapFailsWritesAsAFullDisk) {
  Confine(64 * 1024);
  const uint64_t freeAtStart = platform::ViewFreeBytes();
  EXPECT_EQ(freeAtStart, 64u * 1024u);
  bool inOverlay = false;
  ASSERT_TRUE(platform::ViewOpen("big.bin", O_RDWR | O_CREAT | O_TRUNC, &inOverlay));
  EXPECT_EQ(platform::ViewFreeBytes(), freeAtStart - 4096);  // every entry counts 4096 bytes
  EXPECT_EQ(platform::ViewGrow(100000), freeAtStart - 4096);  // what fits, no more
  EXPECT_EQ(platform::ViewGrow(1), 0u);
  EXPECT_EQ(platform::ResolvePath("another.txt", platform::PathUse::kWrite), "");
  EXPECT_FALSE(platform::ViewOpen("another.txt", O_RDWR | O_CREAT | O_TRUNC, &inOverlay));
  EXPECT_EQ(errno, ENOSPC);
  // A new start measures what the overlay holds.
  platform::EndConfinement();
  Confine(64 * 1024);
  EXPECT_EQ(platform::ViewFreeBytes(), freeAtStart - 4096);
}

TEST_F(FileView, TheCurrentFolderIsTheView) {
  Confine();
  EXPECT_EQ(platform::ViewCurrentFolder(), title);
  EXPECT_TRUE(platform::ViewMakeFolder(platform::ViewFullPath("Made")));
  EXPECT_TRUE(platform::ViewChangeFolder(platform::ViewFullPath("made")));
  EXPECT_EQ(platform::ViewFullPath(""), title + "/Made");
  EXPECT_EQ(platform::ViewFullPath("..\\README.TXT"), title + "/readme.txt");
  EXPECT_FALSE(platform::ViewChangeFolder(platform::ViewFullPath("none")));
  EXPECT_FALSE(platform::ViewChangeFolder(platform::ViewFullPath("..\\readme.txt")));
  EXPECT_EQ(platform::ViewCurrentFolder(), title + "/Made");
}

TEST_F(FileView, TitleKeysAreStableNamesOfTheFolder) {
  const std::string key = zanth::TitleKey(title);
  EXPECT_TRUE(std::regex_match(key, std::regex("Title-[0-9a-f]{12}"))) << key;
  fs::create_directory_symlink(title, root + "/link");
  EXPECT_EQ(zanth::TitleKey(root + "/link"), key);  // the same title by another route
  Write(root + "/other/Title/x", "");
  EXPECT_NE(zanth::TitleKey(root + "/other/Title"), key);
  EXPECT_EQ(zanth::TitleKey("/").substr(0, 5), "root-");

  const char* data = getenv("XDG_DATA_HOME");
  const std::string savedData = data ? data : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(zanth::TitlesFolder(), "/data/home/zanth/titles");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
  EXPECT_EQ(zanth::TitlesFolder(), std::string(getenv("HOME")) + "/.local/share/zanth/titles");
  if (data) {
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
