// The file functions of platform/files.h: each operation's success, and its
// failure with the errno the caller's message will show.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileKind;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file and writes text in binary mode. The temporary stream closes at the
// end of the statement.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Keeps only the permission bits, including set-user-id, set-group-id and sticky, so the file-type
// bits of st_mode never enter a comparison. A failed stat records a failure naming the path and
// returns 0 from the zeroed struct.
uint32_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Each test starts with data.bin holding the ten bytes "0123456789" in a fresh temporary folder.
class Files : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    file_ = dir_.File("data.bin");
    WriteAll(file_, "0123456789");
  }
  zthtest::TempDir dir_{"zanth_files"};
  std::string file_;
};

// Checks four things: OpenFile sets FD_CLOEXEC on what it opens, it creates files with O_EXCL, and
// it fails with EEXIST for a name that exists, ENOENT for a missing name, and EISDIR when a folder
// is opened for writing.
TEST_F(Files, OpenFileOpensCreatesExclusivelyAndNeverLeaksToChildren) {
  {
    const platform::FileDescriptor fd = platform::OpenFile(file_, O_RDONLY);
    ASSERT_TRUE(fd);
    EXPECT_NE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);
    char bytes[4] = {};
    EXPECT_EQ(platform::ReadAt(fd.get(), bytes, 4, 0), 4u);
    EXPECT_EQ(std::string(bytes, 4), "0123");
  }

  const std::string made = dir_.File("new.bin");
  EXPECT_TRUE(platform::OpenFile(made, O_WRONLY | O_CREAT | O_EXCL, 0640));
  // Clearing the requested 0640 leaves only bits the file has beyond the request. These must be
  // zero, while missing bits are allowed.
  EXPECT_EQ(ModeOf(made) & ~static_cast<uint32_t>(0640), 0u);  // the umask may take bits, never add them

  errno = 0;
  EXPECT_FALSE(platform::OpenFile(made, O_WRONLY | O_CREAT | O_EXCL));
  EXPECT_EQ(errno, EEXIST);
  errno = 0;
  EXPECT_FALSE(platform::OpenFile(dir_.File("missing"), O_RDONLY));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(platform::OpenFile(dir_.path(), O_RDWR));
  EXPECT_EQ(errno, EISDIR);
}

// The umask 077 would strip 044, yet the second file must get exactly 0644, so CreateUniqueFile is
// shown to apply the mode past the mask. The first file's default gives 0600. The mask is restored
// before any ASSERT can end the test.
TEST_F(Files, CreateUniqueFileMakesNewNamesWithExactPermissions) {
  const mode_t oldMask = umask(077);
  std::string first = dir_.File("out.XXXXXX");
  std::string second = dir_.File("out.XXXXXX");
  // CreateUniqueFile replaces the XXXXXX inside the string it is given, so first and second then
  // hold the two names made.
  const bool a = static_cast<bool>(platform::CreateUniqueFile(first));
  const bool b = static_cast<bool>(platform::CreateUniqueFile(second, 0644));
  umask(oldMask);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
  EXPECT_EQ(ModeOf(first), 0600u);
  EXPECT_EQ(ModeOf(second), 0644u);  // exactly, whatever the umask

  // Two failures are checked: a name without the XXXXXX pattern is refused with EINVAL, and a
  // missing parent folder fails with ENOENT.
  std::string noPattern = dir_.File("plain");
  errno = 0;
  EXPECT_FALSE(platform::CreateUniqueFile(noPattern));
  EXPECT_EQ(errno, EINVAL);
  std::string noFolder = dir_.File("missing/out.XXXXXX");
  errno = 0;
  EXPECT_FALSE(platform::CreateUniqueFile(noFolder));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, StreamsWriteReadAndCloseThemselves) {
  const std::string path = dir_.File("text.txt");
  {
    // The FILE* is taken out with release and closed by hand so fclose's result can be checked.
    // The owner then holds nothing to close again.
    platform::StreamPtr out = platform::OpenStream(path, "wb");
    ASSERT_TRUE(out);
    EXPECT_EQ(std::fputs("line\n", out.get()), 1);
    EXPECT_EQ(std::fclose(out.release()), 0);
  }
  {
    // This stream is closed by its owner at the end of the block.
    const platform::StreamPtr in = platform::OpenStream(path, "rb");
    ASSERT_TRUE(in);
    char line[16] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, in.get()));
    EXPECT_STREQ(line, "line\n");
  }
  errno = 0;
  EXPECT_FALSE(platform::OpenStream(dir_.File("missing"), "rb"));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, StatusTellsKindSizeModeTimeAndIdentity) {
  // The mode is set to 0640 and the modification time moved 48 hours back, so the reported time
  // cannot be mistaken for now. The check below leaves one hour of margin with 47 hours.
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(file_, when);
  const auto file = platform::StatusOf(file_);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FileKind::kFile);
  EXPECT_EQ(file->size, 10u);
  EXPECT_EQ(file->permissions, 0640u);
  struct stat st{};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(file->modified, static_cast<int64_t>(st.st_mtime));
  EXPECT_LT(file->modified, static_cast<int64_t>(time(nullptr)) - 47 * 3600);
  EXPECT_EQ(file->inode, static_cast<uint64_t>(st.st_ino));

  const auto folder = platform::StatusOf(dir_.path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->kind, FileKind::kFolder);

  // A FIFO is neither file nor folder, so its kind is kOther.
  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(platform::StatusOf(fifo));
  EXPECT_EQ(platform::StatusOf(fifo)->kind, FileKind::kOther);

  // A link: followed by StatusOf, itself for LinkStatusOf.
  const std::string link = dir_.File("link");
  // The link is relative, resolved against its own folder, so it names data.bin. StatusOf reports
  // the target, whose inode matches, while LinkStatusOf reports the link itself.
  ASSERT_EQ(symlink("data.bin", link.c_str()), 0);
  ASSERT_TRUE(platform::StatusOf(link));
  EXPECT_EQ(platform::StatusOf(link)->kind, FileKind::kFile);
  EXPECT_EQ(platform::StatusOf(link)->inode, file->inode);
  ASSERT_TRUE(platform::LinkStatusOf(link));
  EXPECT_EQ(platform::LinkStatusOf(link)->kind, FileKind::kLink);

  // Following a dangling link fails, so StatusOf and Exists report ENOENT. LinkStatusOf still
  // finds the link.
  const std::string dangling = dir_.File("dangling");
  ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
  errno = 0;
  EXPECT_FALSE(platform::StatusOf(dangling));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(platform::Exists(dangling));
  EXPECT_TRUE(platform::LinkStatusOf(dangling));

  errno = 0;
  // A path that goes below a regular file fails with ENOTDIR, not ENOENT.
  EXPECT_FALSE(platform::StatusOf(file_ + "/below"));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_TRUE(platform::Exists(file_));
  EXPECT_TRUE(platform::Exists(dir_.path()));
  errno = 0;
  EXPECT_FALSE(platform::Exists(dir_.File("missing")));
  EXPECT_EQ(errno, ENOENT);
}

// The status is taken through the descriptor after WriteAt grew the file from 10 to 16 bytes, so
// it must report 16.
TEST_F(Files, StatusOfOpenFileFollowsTheDescriptor) {
  std::optional<platform::FileStatus> st;
  {
    const platform::FileDescriptor fd = platform::OpenFile(file_, O_RDWR);
    ASSERT_TRUE(fd);
    ASSERT_EQ(platform::WriteAt(fd.get(), "0123456789ABCDEF", 16, 0), 16u);
    st = platform::StatusOfOpenFile(fd.get());
  }
  ASSERT_TRUE(st);
  EXPECT_EQ(st->size, 16u);
  EXPECT_EQ(st->kind, FileKind::kFile);
  errno = 0;
  EXPECT_FALSE(platform::StatusOfOpenFile(-1));
  EXPECT_EQ(errno, EBADF);
}

// For a folder, execute permission means it may be entered. With mode 0644 nobody has an execute
// bit, so even root is refused with EACCES. After 0755 it is allowed. A missing name gives false.
TEST_F(Files, MayExecuteAsksTheSystem) {
  EXPECT_TRUE(platform::MayExecute(dir_.path()));  // a folder one may enter
  ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
  errno = 0;
  EXPECT_FALSE(platform::MayExecute(file_));  // no execute bit at all: refused even to root
  EXPECT_EQ(errno, EACCES);
  ASSERT_EQ(chmod(file_.c_str(), 0755), 0);
  EXPECT_TRUE(platform::MayExecute(file_));
  EXPECT_FALSE(platform::MayExecute(dir_.File("missing")));
}

// Existing files match by identity, so the file itself, a hard link, a symbolic link and a path
// through . and .. all match data.bin. Names that do not exist compare as resolved absolute paths,
// so sub/.. folds away but a change of letter case does not match. An existing file never matches
// a missing name.
TEST_F(Files, SameFileSeesOneFileUnderEveryName) {
  const std::string other = dir_.File("other.bin");
  WriteAll(other, "x");
  const std::string hardLink = dir_.File("hard.bin");
  ASSERT_EQ(link(file_.c_str(), hardLink.c_str()), 0);
  const std::string softLink = dir_.File("soft.bin");
  ASSERT_EQ(symlink(file_.c_str(), softLink.c_str()), 0);

  struct Case {
    std::string a, b;
    bool same;
  };
  const std::string folder = dir_.path();
  const Case cases[] = {
      {file_, file_, true},
      {file_, hardLink, true},
      {softLink, file_, true},
      {folder + "/./sub/../data.bin", file_, true},
      {file_, other, false},
      // Names that do not exist compare as absolute, resolved paths.
      {folder + "/new.zth", folder + "/sub/../new.zth", true},
      {folder + "/new.zth", folder + "/New.zth", false},
      {file_, folder + "/new.zth", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;

  // A relative name is taken against the current folder.
  const std::string before = platform::CurrentFolder();
  // Relative names resolve against the current folder, so the test moves into the fixture folder
  // and moves back afterwards.
  ASSERT_TRUE(platform::ChangeFolder(folder));
  EXPECT_TRUE(platform::SameFile("data.bin", file_));
  EXPECT_TRUE(platform::SameFile("later.zth", folder + "/later.zth"));
  ASSERT_TRUE(platform::ChangeFolder(before));
}

// ListFolder returns "." and ".." along with every entry, in no set order, so the names are sorted
// before comparing.
TEST_F(Files, FoldersListEveryNameAndStopWhenAsked) {
  ASSERT_TRUE(platform::MakeFolder(dir_.File("sub")));
  WriteAll(dir_.File("b.txt"), "");
  std::vector<std::string> names;
  ASSERT_TRUE(platform::ListFolder(dir_.path(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "b.txt", "data.bin", "sub"}));

  int seen = 0;
  // VisitFolder stops when the callback returns false: the first call returns true and the second
  // false, so seen ends at 2 and the visit still counts as a success.
  EXPECT_TRUE(platform::VisitFolder(dir_.path(), [&seen](const char*) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);

  names.clear();
  errno = 0;
  // The failed listings, ENOENT for a missing folder and ENOTDIR for a file, add no names to the
  // cleared vector.
  EXPECT_FALSE(platform::ListFolder(dir_.File("missing"), names));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(platform::ListFolder(file_, names));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_TRUE(names.empty());
}

TEST_F(Files, RenamesReplaceOrRefuse) {
  const std::string target = dir_.File("target.bin");
  WriteAll(target, "old");

  // Without replacing: the target stays as it was (a file system that cannot
  // refuse by itself says so with EINVAL or ENOSYS, and renames nothing).
  errno = 0;
  // The refusal must leave both files unchanged whichever errno explains it.
  EXPECT_FALSE(platform::RenameWithoutReplacing(file_, target));
  EXPECT_TRUE(errno == EEXIST || errno == EINVAL || errno == ENOSYS) << errno;
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(ReadAll(file_), "0123456789");

  const std::string fresh = dir_.File("fresh.bin");
  // The outcome depends on the file system. When the rename happens, the file is moved back so the
  // later steps find data.bin again.
  const bool renamed = platform::RenameWithoutReplacing(file_, fresh);
  if (renamed) {
    EXPECT_FALSE(platform::Exists(file_));
    ASSERT_TRUE(platform::Rename(fresh, file_));
  } else {
    EXPECT_TRUE(errno == EINVAL || errno == ENOSYS) << errno;
  }

  // Rename replaces the existing target. Repeating it after the source is gone fails with ENOENT.
  ASSERT_TRUE(platform::Rename(file_, target));
  EXPECT_EQ(ReadAll(target), "0123456789");
  EXPECT_FALSE(platform::Exists(file_));
  errno = 0;
  EXPECT_FALSE(platform::Rename(file_, target));
  EXPECT_EQ(errno, ENOENT);
}

// Removal rules checked here: RemoveFile deletes a link without touching its target and refuses a
// folder with EISDIR. RemoveFolder needs an empty folder, otherwise ENOTEMPTY. MakeFolder fails
// with EEXIST on an existing name and ENOENT under a missing parent.
TEST_F(Files, RemovalsTakeFilesLinksAndEmptyFolders) {
  const std::string link = dir_.File("link");
  ASSERT_EQ(symlink(file_.c_str(), link.c_str()), 0);
  EXPECT_TRUE(platform::RemoveFile(link));  // the link itself, not what it names
  EXPECT_FALSE(platform::LinkStatusOf(link));
  EXPECT_TRUE(platform::Exists(file_));

  const std::string sub = dir_.File("sub");
  ASSERT_TRUE(platform::MakeFolder(sub));
  errno = 0;
  EXPECT_FALSE(platform::MakeFolder(sub));
  EXPECT_EQ(errno, EEXIST);
  errno = 0;
  EXPECT_FALSE(platform::RemoveFile(sub));  // never a folder
  EXPECT_EQ(errno, EISDIR);
  WriteAll(sub + "/inside", "");
  errno = 0;
  EXPECT_FALSE(platform::RemoveFolder(sub));
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_TRUE(platform::RemoveFile(sub + "/inside"));
  EXPECT_TRUE(platform::RemoveFolder(sub));
  EXPECT_FALSE(platform::Exists(sub));
  errno = 0;
  EXPECT_FALSE(platform::MakeFolder(dir_.File("missing/sub")));
  EXPECT_EQ(errno, ENOENT);

  EXPECT_TRUE(platform::RemoveFile(file_));
  errno = 0;
  EXPECT_FALSE(platform::RemoveFile(file_));
  EXPECT_EQ(errno, ENOENT);
}

// The mode 0604 must come back unchanged both from stat and from StatusOf's permissions.
TEST_F(Files, PermissionsAreSetAsGiven) {
  ASSERT_TRUE(platform::SetPermissions(file_, 0604));
  EXPECT_EQ(ModeOf(file_), 0604u);
  EXPECT_EQ(platform::StatusOf(file_)->permissions, 0604u);
  errno = 0;
  EXPECT_FALSE(platform::SetPermissions(dir_.File("missing"), 0644));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, PathsAreMadeRealAndAbsolute) {
  // The temporary folder may itself lie under a link, so expected paths are built from its
  // canonical form.
  const std::string real = fs::canonical(dir_.path()).string();
  ASSERT_TRUE(platform::MakeFolder(dir_.File("sub")));
  ASSERT_EQ(symlink("sub", dir_.File("jump").c_str()), 0);
  // jump leads to sub, and sub/.. returns to the folder, so the real path ends in /data.bin.
  EXPECT_EQ(platform::RealPath(dir_.File("jump/../data.bin")), real + "/data.bin");
  EXPECT_EQ(platform::RealPath(dir_.File("jump")), real + "/sub");
  errno = 0;
  EXPECT_EQ(platform::RealPath(dir_.File("missing")), "");
  EXPECT_EQ(errno, ENOENT);

  const std::string before = platform::CurrentFolder();
  ASSERT_FALSE(before.empty());
  // Changing into the link leaves CurrentFolder reporting the resolved real + "/sub".
  ASSERT_TRUE(platform::ChangeFolder(dir_.File("jump")));
  EXPECT_EQ(platform::CurrentFolder(), real + "/sub");
  // By text only: the dots stay.
  EXPECT_EQ(platform::AbsolutePath("out.exe"), real + "/sub/out.exe");
  // AbsolutePath only puts the current folder in front of relative text, keeping . and .. as
  // written. An absolute name comes back unchanged and an empty name stays empty.
  EXPECT_EQ(platform::AbsolutePath("../x/./y"), real + "/sub/../x/./y");
  EXPECT_EQ(platform::AbsolutePath("/abs/name"), "/abs/name");
  EXPECT_EQ(platform::AbsolutePath(""), "");
  errno = 0;
  // A failed change leaves the current folder where it was.
  EXPECT_FALSE(platform::ChangeFolder(dir_.File("missing")));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(platform::CurrentFolder(), real + "/sub");
  ASSERT_TRUE(platform::ChangeFolder(before));
  EXPECT_EQ(platform::CurrentFolder(), before);
}

}  // namespace
