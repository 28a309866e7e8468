/*
 * Checks the buffered binary file layer end to end: byte, 16- and 32-bit values and bit fields are
 * written, read back from disk and compared as little-endian bytes, and then the same files are
 * reopened for reading, rewriting in place, seeking past 4 GiB and reading text lines. Write
 * failures are checked as a sticky flag that also makes close report failure, using /dev/full as a
 * disk that is always full. Each test works in its own temporary folder, and files are closed
 * before their bytes are inspected with plain streams or stat.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "qelutil/qel_file.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qel;

// Reads the whole file as raw bytes through stream buffer iterators; a file that cannot be opened
// gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QelFile, ValuesAndBitsRoundTripLittleEndian) {
  zthtest::TempDir dir("qel_file");
  const std::string path = dir.File("a.bin");
  // The first argument is the buffer size here, 4096, so the 20000-byte block below must pass
  // through several flushes.
  QelFile* f = QelFileCreate(4096, path);
  ASSERT_NE(f, nullptr);
  QelFilePut32(f, 0x11223344);
  QelFilePut16(f, 0xA1B2);
  QelFilePut8(f, 0x7F);
  // Bits fill a byte from its least significant end: 101 takes bits 0 to 2, and the next 01 takes
  // bits 3 and 4, giving 0b01101, which is 0x0D on disk.
  QelFilePutBits(f, 0x5, 3);   // 101
  QelFilePutBits(f, 0x1, 2);   // 01 -> byte so far 0b01101
  QelFilePut8(f, 0xEE);        // ends the partial byte first
  // 20 bits of 0xABCDE go out low byte first as DE and BC, and the top four bits 0xA sit in a
  // partial byte that ByteAlign pads to 0x0A.
  QelFilePutBits(f, 0xABCDE, 20);
  QelFileByteAlign(f);
  // 4 + 2 + 1 bytes of values, 1 for the first partial bit byte, 1 for 0xEE and 3 for the 20 bits:
  // 12 bytes in all.
  EXPECT_EQ(QelFileGetPos(f), 4u + 2 + 1 + 1 + 1 + 3);
  // Larger than the buffer, to cross several flushes.
  std::vector<uint8_t> big(20000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(QelFileWrite(f, big.data(), big.size()), big.size());
  EXPECT_FALSE(QelFileWriteError(f));
  ASSERT_TRUE(QelFileClose(f));

  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 12u + big.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0x7F, 0x0D, 0xEE, 0xDE, 0xBC, 0x0A}));

  // Reopening with a buffer size of 0 still has to read correctly, including the seeks and the
  // short read at the end.
  f = QelFileOpen(0, path, kQelFileRead);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(QelFileGet32(f), 0x11223344u);
  EXPECT_EQ(QelFileGet16(f), 0xA1B2u);
  EXPECT_EQ(QelFileSize(f), bytes.size());
  // Offset 12 + 19990 leaves 20012 - 20002 = 10 bytes, so a 20-byte read must stop short at 10.
  ASSERT_TRUE(QelFileSetPos(f, 12 + 19990));
  uint8_t tail[20];
  EXPECT_EQ(QelFileRead(f, tail, sizeof tail), 10u);  // short at the end
  EXPECT_EQ(tail[0], big[19990]);
  EXPECT_TRUE(QelFileAtEnd(f));
  // Reading a value past the end yields 0 rather than stale buffer contents.
  EXPECT_EQ(QelFileGet32(f), 0u);
  QelFileClose(f);
}

TEST(QelFile, RewritesInPlace) {
  zthtest::TempDir dir("qel_file");
  const std::string path = dir.File("b.bin");
  {
    // Leaving the block destroys the QelFilePtr, which must flush and close the 40 bytes before
    // the same path is reopened below.
    QelFilePtr f(QelFileCreate(0, path));
    for (uint32_t i = 0; i < 10; ++i) QelFilePut32(f.get(), i);
  }
  QelFile* f = QelFileOpen(0, path, kQelFileReadWrite);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(QelFileGet32(f), 0u);
  // Offset 16 is the fifth value (4); the next read must continue at offset 20 with 5 even though
  // the buffer was just written.
  ASSERT_TRUE(QelFileSetPos(f, 16));
  QelFilePut32(f, 0xCAFEF00D);
  EXPECT_EQ(QelFileGet32(f), 5u);  // reading on after a write
  ASSERT_TRUE(QelFileSetPos(f, 16));
  EXPECT_EQ(QelFileGet32(f), 0xCAFEF00Du);
  EXPECT_TRUE(QelFileClose(f));
  // Rewriting in place keeps the file at 40 bytes: nothing is truncated or appended.
  EXPECT_EQ(ReadAll(path).size(), 40u);

  // A read-only handle refuses writes through the flag.
  f = QelFileOpen(0, path, kQelFileRead);
  QelFilePut8(f, 1);
  EXPECT_TRUE(QelFileWriteError(f));
  EXPECT_FALSE(QelFileClose(f));
}

TEST(QelFile, PositionsBeyondFourGigabytes) {
  zthtest::TempDir dir("qel_file");
  const std::string path = dir.File("sparse.bin");
  // 5 GiB + 3 needs a 64-bit offset; the gap before it stays sparse on most file systems, so the
  // test does not write gigabytes.
  const uint64_t far = (uint64_t{5} << 30) + 3;
  QelFile* f = QelFileCreate(0, path);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(QelFileSetPos(f, far));
  QelFilePut32(f, 0x01020304);
  EXPECT_EQ(QelFileGetPos(f), far + 4);
  EXPECT_EQ(QelFileSize(f), far + 4);
  ASSERT_TRUE(QelFileSetPos(f, far));
  EXPECT_EQ(QelFileGet32(f), 0x01020304u);
  EXPECT_TRUE(QelFileClose(f));
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // stat confirms the size on disk agrees with QelFileSize once the file is closed.
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), far + 4);
}

TEST(QelFile, FullDiskSetsTheStickyFlag) {
  QelFile* f = QelFileCreate(4096, "/dev/full");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> block(10000, 0x55);
  // 10000 bytes exceed the 4096-byte buffer, so a flush happens during the call and the device
  // refuses it.
  QelFileWrite(f, block.data(), block.size());  // more than the buffer: a flush fails
  EXPECT_TRUE(QelFileWriteError(f));
  // Once set, the error flag stops all further writes: even 10 bytes report 0 written.
  EXPECT_EQ(QelFileWrite(f, block.data(), 10), 0u);
  EXPECT_TRUE(QelFileWriteError(f));
  EXPECT_FALSE(QelFileClose(f));

  // A small write fails at close at the latest.
  f = QelFileCreate(0, "/dev/full");
  ASSERT_NE(f, nullptr);
  // With one byte the write may stay in memory, so close is where the failure has to appear.
  QelFilePut8(f, 1);
  EXPECT_FALSE(QelFileClose(f));
}

TEST(QelFile, LinesAndMissingFiles) {
  zthtest::TempDir dir("qel_file");
  const std::string path = dir.File("hints.txt");
  {
    std::ofstream out(path, std::ios::binary);
    // The file holds a CRLF line, a 300-character line, an empty line and a last line with no
    // newline at all.
    out << "1 10 5000 1\r\n" << std::string(300, 'x') << "\n\nlast";
  }
  QelFilePtr f(QelFileOpen(4096, path, kQelFileRead));
  ASSERT_TRUE(f);
  std::string line;
  ASSERT_TRUE(QelFileGetLine(f.get(), line, 127));
  EXPECT_EQ(line, "1 10 5000 1");
  ASSERT_TRUE(QelFileGetLine(f.get(), line, 127));
  // Lines are cut at 127 characters, and the rest of the long line up to its newline is dropped,
  // so the next call returns the empty line rather than the remaining 173 x characters.
  EXPECT_EQ(line, std::string(127, 'x'));
  ASSERT_TRUE(QelFileGetLine(f.get(), line, 127));
  EXPECT_EQ(line, "");
  // Not at the end yet, because "last" is still unread.
  EXPECT_FALSE(QelFileAtEnd(f.get()));
  ASSERT_TRUE(QelFileGetLine(f.get(), line, 127));
  // A final line without a newline is still returned as a line.
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(QelFileAtEnd(f.get()));
  EXPECT_FALSE(QelFileGetLine(f.get(), line, 127));

  // A missing file, a folder, and a name inside a folder that does not exist all fail with nullptr
  // instead of a handle.
  EXPECT_EQ(QelFileOpen(0, dir.File("missing"), kQelFileRead), nullptr);
  EXPECT_EQ(QelFileOpen(0, dir.path(), kQelFileRead), nullptr);  // a folder
  EXPECT_EQ(QelFileCreate(0, dir.File("no/such/folder")), nullptr);
}

TEST(QelFile, CloseAndDeleteLeavesNothing) {
  zthtest::TempDir dir("qel_file");
  QelFile* f = QelFileCreate(0, dir.File("gone"));
  QelFilePut32(f, 1);
  // Closing and deleting must remove the file, so the temporary folder ends up with no entries.
  QelFileCloseAndDelete(f);
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
