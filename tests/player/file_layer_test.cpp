// The buffered file layer: slots, direction changes and the known length.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player/file_layer.h"

namespace zanth {
namespace {

// Each test starts and ends with every slot closed, so slot numbers begin at 0. Files go in a
// directory named after the process id, which TearDown removes.
class FileLayerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The slots are shared state that outlives a single test. A file left open by an earlier test
    // would shift the slot numbers the tests expect.
    CloseAllFiles();
    dir_ = std::filesystem::temp_directory_path() / ("zanth_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    CloseAllFiles();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Filling all kFileSlotCount slots hands them out in order 0, 1, 2 and so on. After that, both
// create and open return nullptr until a slot is closed.
TEST_F(FileLayerTest, SixtyFourSlotsThenOpensFail) {
  std::vector<BufferedFile*> files;
  for (int i = 0; i < kFileSlotCount; ++i) {
    BufferedFile* f = FileCreate(kFileBufferBytes, Path("f" + std::to_string(i)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileSlotOf(f), i);
    files.push_back(f);
  }
  EXPECT_EQ(FileCreate(kFileBufferBytes, Path("extra")), nullptr);
  // f0 exists on disk, so this failure comes only from having no free slot, not from a missing
  // file.
  EXPECT_EQ(FileOpenRead(kFileBufferBytes, Path("f0")), nullptr);
  FileClose(files[17]);
  // f3 is still open in slot 3, yet opening it again succeeds and takes another slot. The same
  // file can therefore sit in two slots at once.
  BufferedFile* again = FileOpenRead(kFileBufferBytes, Path("f3"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(FileSlotOf(again), 17);  // the lowest free slot
}

// Trace: after writing ten bytes and seeking to 0, reading two bytes leaves the logical position
// at 2. The buffer has read ahead past that point, but "ab" must still land at offsets 2 and 3.
TEST_F(FileLayerTest, ReadAfterWriteContinuesAtLogicalPosition) {
  BufferedFile* f = FileCreate(kFileBufferBytes, Path("rw"));
  ASSERT_NE(f, nullptr);
  const std::string head = "0123456789";
  FileWriteBytes(f, head.data(), head.size());
  FileSeek(f, 0);
  char two[2];
  ASSERT_EQ(FileReadBytes(f, two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "01");
  FileWriteBytes(f, "ab", 2);  // read-ahead is dropped: lands at offset 2
  char rest[6];
  // The pending "ab" goes to the file before the buffer is refilled, so this read continues from
  // offset 4.
  ASSERT_EQ(FileReadBytes(f, rest, 6), 6u);  // pending bytes go out first
  EXPECT_EQ(std::string(rest, 6), "456789");
  EXPECT_TRUE(FileAtEnd(f));
  FileClose(f);
  BufferedFile* r = FileOpenRead(kFileBufferBytes, Path("rw"));
  char all[10];
  ASSERT_EQ(FileReadBytes(r, all, 10), 10u);
  EXPECT_EQ(std::string(all, 10), "01ab456789");
  // A read that delivers exactly what was asked leaves the error flag clear. Reading one byte past
  // the end returns -1 and sets it.
  EXPECT_FALSE(FileHadError(r));
  EXPECT_EQ(FileReadByte(r), -1);
  EXPECT_TRUE(FileHadError(r));  // a transfer short of what was asked
}

// The length tracks the end: 0, then 10000 after a direct write, then 10002 after a buffered
// append. An overwrite at offset 5 leaves it unchanged.
TEST_F(FileLayerTest, LengthFollowsWritesPastTheEnd) {
  BufferedFile* f = FileCreate(kFileBufferBytes, Path("grow"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileLength(f), 0u);
  std::string big(10000, 'x');  // larger than the buffer: written directly
  FileWriteBytes(f, big.data(), big.size());
  EXPECT_EQ(FileLength(f), 10000u);
  FileWriteBytes(f, "yz", 2);
  EXPECT_EQ(FileLength(f), 10002u);
  FileSeek(f, 5);
  FileWriteBytes(f, "q", 1);
  EXPECT_EQ(FileLength(f), 10002u);
  FileClose(f);
  // The size on disk matches only because closing writes out the buffered "yz" and "q".
  EXPECT_EQ(std::filesystem::file_size(Path("grow")), 10002u);
}

// The name is created as Data/Story.TXT and found again through DATA\story.txt, which differs in
// case and in separator. FileName still returns the name as it was given.
TEST_F(FileLayerTest, NamesGoThroughThePathMapping) {
  std::filesystem::create_directories(dir_ / "Data");
  BufferedFile* f = FileCreate(kFileBufferBytes, Path("Data") + "/Story.TXT");
  ASSERT_NE(f, nullptr);
  FileClose(f);
  std::string windowsName = Path("DATA") + "\\story.txt";
  BufferedFile* r = FileOpenRead(kFileBufferBytes, windowsName);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FileName(r), windowsName);
  EXPECT_EQ(FileOpenRead(kFileBufferBytes, Path("Data")), nullptr);  // a folder is no file
}

}  // namespace
}  // namespace zanth
