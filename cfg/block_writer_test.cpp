#include "block_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "files/fault_file_system.h"
#include "files/test_dir.h"

namespace zep::cfg {
namespace {

// Blocks that are not whole 4 KiB pieces, so that every block leaves bytes
// to lead the next one.
constexpr size_t kBlock = 3 * 4096 + 1000;

class BlockWriterTest : public TestDir {
 protected:
  // The bytes the test puts: no two 4 KiB pieces alike, so that a piece
  // written twice, in the wrong place or not at all shows.
  static std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return s;
  }

  // Puts blocks of these sizes through a writer on the work file of a
  // replacement of "new.dat" (total: what the writer is told will come),
  // then commits. fs, when given, is the file system from the writer on.
  void Run(const std::vector<size_t>& puts, uint64_t total, FaultFileSystem* fs = nullptr) {
    const std::string all = Bytes(std::accumulate(puts.begin(), puts.end(), size_t{0}));
    FileReplacement out(ctx, "new.dat", "new.$$$");
    std::optional<ScopedFileSystem> use;
    if (fs != nullptr) use.emplace(*fs);
    BlockWriter writer(out.File(), kBlock, total);
    size_t at = 0;
    for (size_t n : puts) {
      ASSERT_LE(n, kBlock);
      all.copy(reinterpret_cast<char*>(writer.Next()), n, at);
      writer.Put(n);
      at += n;
    }
    writer.Finish();
    out.Commit();
  }

  // How many pages of a file are in the page cache.
  size_t CachedPages(const std::string& rel) const {
    const int fd = open(P(rel).c_str(), O_RDONLY);
    const off_t size = lseek(fd, 0, SEEK_END);
    size_t cached = 0;
    if (size > 0) {
      void* map = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
      const size_t pages = (static_cast<size_t>(size) + 4095) / 4096;
      std::vector<unsigned char> in(pages);
      if (map != MAP_FAILED && mincore(map, static_cast<size_t>(size), in.data()) == 0) {
        for (unsigned char c : in) cached += c & 1;
      }
      if (map != MAP_FAILED) munmap(map, static_cast<size_t>(size));
    }
    close(fd);
    return cached;
  }

  // Whether the test's directory takes direct I/O (tmpfs, for one, may not).
  bool TakesDirectIo() {
    Write("probe", "");
    const int fd = open(P("probe").c_str(), O_WRONLY | O_DIRECT);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }
};

struct Blocks {
  const char* what;
  std::vector<size_t> puts;
  uint64_t total;  // what the writer is told
};

const Blocks kCases[] = {
    {"nothing", {}, 0},
    {"less than one piece", {100}, 100},
    {"whole pieces only", {8192}, 8192},
    {"one block, its tail at the end", {kBlock}, kBlock},
    {"blocks that carry their tails on", {kBlock, kBlock, kBlock, kBlock, 7}, 4 * kBlock + 7},
    {"a file that ends before the blocks it was told of", {kBlock, kBlock, 4095}, 3 * kBlock},
};

// Whatever the sizes of the blocks, the file holds every byte put, once and
// in order; and the same where the file system takes no direct I/O (the
// second open of the work file fails, as it does there).
TEST_F(BlockWriterTest, TheFileHoldsEveryBytePutInOrderWithOrWithoutDirectIo) {
  for (bool direct : {true, false}) {
    for (const Blocks& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.what << (direct ? "" : ", no direct I/O"));
      FaultFileSystem fs;
      if (!direct) fs.FailNth(FileSystem::Call::kOpen, 1, EINVAL);
      Run(c.puts, c.total, &fs);
      const std::string want = Bytes(std::accumulate(c.puts.begin(), c.puts.end(), size_t{0}));
      ASSERT_TRUE(Read("new.dat") == want) << "size " << Read("new.dat").size();
      EXPECT_FALSE(Exists("new.$$$"));
    }
  }
}

// Written past the page cache: of a file of many blocks, at most the page
// of its tail is in the cache afterwards.
TEST_F(BlockWriterTest, TheBlocksTakeNoPageCache) {
  if (!TakesDirectIo()) GTEST_SKIP() << "the test directory takes no direct I/O";
  Run({kBlock, kBlock, kBlock, kBlock, kBlock}, 5 * kBlock);
  EXPECT_LE(CachedPages("new.dat"), 1u);
  EXPECT_TRUE(Read("new.dat") == Bytes(5 * kBlock));
}

// A file that took the work file's name after it was created is never
// written: the blocks go to the work file itself, through its own
// descriptor.
TEST_F(BlockWriterTest, AFileThatTookTheWorkFilesNameIsNeverWritten) {
  Write("planted", "not the game's");
  {
    FileReplacement out(ctx, "new.dat", "new.$$$");
    std::filesystem::rename(P("new.$$$"), P("moved"));
    std::filesystem::rename(P("planted"), P("new.$$$"));
    BlockWriter writer(out.File(), kBlock, 3 * kBlock);
    for (int i = 0; i < 3; ++i) {
      Bytes(3 * kBlock).copy(reinterpret_cast<char*>(writer.Next()), kBlock, static_cast<size_t>(i) * kBlock);
      writer.Put(kBlock);
    }
    writer.Finish();
    out.File().Flush();
    EXPECT_EQ(Read("new.$$$"), "not the game's");
    EXPECT_TRUE(Read("moved") == Bytes(3 * kBlock));
  }
}

// A direct write the file system refuses as not lined up (EINVAL) sends the
// rest through the page cache; any other failing write ends the program,
// naming the work file: a direct write on the caller's thread (one block)
// or on the writer's, and the tail's.
TEST_F(BlockWriterTest, ARefusedDirectWriteGoesOnThroughTheCacheAndAFailedOneEndsTheProgram) {
  const std::vector<size_t> one = {kBlock}, many = {kBlock, kBlock, kBlock, kBlock};
  struct Case {
    const char* what;
    const std::vector<size_t>& puts;
    int write;  // the failing write call, from 1
  };
  const Case refused[] = {{"one block", one, 1}, {"many blocks", many, 2}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    FaultFileSystem fs;
    fs.FailNth(FileSystem::Call::kWrite, c.write, EINVAL);
    Run(c.puts, c.puts.size() * kBlock, &fs);
    EXPECT_TRUE(Read("new.dat") == Bytes(c.puts.size() * kBlock));
  }
  std::filesystem::remove(P("new.dat"));
  const Case failed[] = {{"one block", one, 1}, {"the tail", one, 2}, {"many blocks", many, 2}};
  for (const Case& c : failed) {
    SCOPED_TRACE(c.what);
    FaultFileSystem fs;
    fs.FailNth(FileSystem::Call::kWrite, c.write, EIO);
    std::string report;
    EXPECT_EQ(ExitCode([&] { Run(c.puts, c.puts.size() * kBlock, &fs); }, &report), EIO);
    EXPECT_NE(report.find("new.$$$"), std::string::npos) << report;
    EXPECT_FALSE(Exists("new.dat"));
    EXPECT_FALSE(Exists("new.$$$"));
  }
}

}  // namespace
}  // namespace zep::cfg
