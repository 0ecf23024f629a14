// pkzip and pkunzip as built, run as zepibbs runs them: whole processes
// without a terminal, arguments as single words (a path with a blank
// included), a one-line reason and the exit code when something is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "support/run_piped.h"

namespace zep {
namespace {

using ::testing::HasSubstr;

TEST(ArchiversAsProcesses, PackAndUnpackThroughPathsWithBlanks) {
  e2e::TempDir dir;
  dir.Write("my game/outfiles/users0.dat", std::string(3374 * 4, 'u'));
  dir.Write("my game/outfiles/GHETTO0.DAT", std::string(2656, 'g'));
  dir.Write("my game/outzip/.keep", "");
  dir.Write("my game/infiles/.keep", "");
  std::string game = dir.File("my game");
  auto zip = e2e::RunPiped({e2e::BinaryPath("pkzip"), "-EX", game + "\\outzip\\661000",
                            game + "\\outfiles\\*.*"});
  EXPECT_EQ(zip.exit_code, 0) << zip.out << zip.err;
  ASSERT_TRUE(dir.Exists("my game/outzip/661000.ZIP"));
  EXPECT_EQ(e2e::RunPiped({"unzip", "-tq", dir.File("my game/outzip/661000.ZIP")}).exit_code, 0);

  auto unzip = e2e::RunPiped({e2e::BinaryPath("pkunzip"), "-E", "-O",
                              game + "\\outzip\\661000.ZIP", game + "\\infiles\\"});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.out << unzip.err;
  EXPECT_EQ(dir.Read("my game/infiles/users0.dat"), std::string(3374 * 4, 'u'));
  EXPECT_EQ(dir.Read("my game/infiles/GHETTO0.DAT"), std::string(2656, 'g'));
}

TEST(ArchiversAsProcesses, ADamagedArchiveGivesOneLineAndCodeThree) {
  e2e::TempDir dir;
  dir.Write("inzip/661000.ZIP", "PK\x03\x04 this was cut short");
  dir.Write("infiles/.keep", "");
  e2e::RunOptions options;
  options.cwd = dir.Path();
  auto r = e2e::RunPiped({e2e::BinaryPath("pkunzip"), "-o", "inzip/661000.ZIP", "infiles"}, options);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_THAT(r.out, HasSubstr("PKUNZIP: inzip/661000.ZIP: not a ZIP archive or damaged"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

// The peak resident size in KiB of a whole run of argv (its output thrown
// away), or -1 when it did not end with exit code 0.
long PeakKib(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ru.ru_maxrss;
}

std::string Noise(std::mt19937& rng, size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t v = rng();
    std::memcpy(out.data() + i, &v, 4);
  }
  return out;
}

// Records as text: every compressor's tables fill up on it, as they do not
// on noise.
std::string Records(std::mt19937& rng, size_t n) {
  std::string out;
  while (out.size() < n) {
    out += "gangster " + std::to_string(rng() % 100000) + " ";
    for (int k = static_cast<int>(rng() % 26) + 5; k > 0; --k) out += static_cast<char>('a' + rng() % 10);
    out += "\r\n";
  }
  out.resize(n);
  return out;
}

// pkzip holds neither its files nor the archive whole: at most 64 MB
// whatever the input (here 64 MB that do not compress and 60 MB of text,
// each as one large file and several smaller ones), and what it packs comes
// back byte for byte.
TEST(ArchiversAsProcesses, PkzipMemoryStaysBoundedWhateverTheInput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory is counted in the peak";
#endif
  e2e::TempDir dir;
  // Made one at a time from a seed, never all held: a child forked while
  // this process holds them would count them in its peak.
  auto each_file = [](const std::function<void(const std::string&, const std::string&)>& with) {
    std::mt19937 rng(24);
    with("big.dat", Noise(rng, 24'000'000));
    for (int i = 0; i < 20; ++i) with("f" + std::to_string(i) + ".dat", Noise(rng, 2'000'000));
    with("text.dat", Records(rng, 40'000'000));
    for (int i = 0; i < 5; ++i) with("t" + std::to_string(i) + ".dat", Records(rng, 4'000'000));
  };
  each_file([&](const std::string& name, const std::string& bytes) { dir.Write("out/" + name, bytes); });
  dir.Write("in/.keep", "");
  const long peak = PeakKib({e2e::BinaryPath("pkzip"), "-EX", dir.File("661000"), dir.File("out") + "/*.*"});
  ASSERT_GT(peak, 0);
  EXPECT_LT(peak, 64 * 1000) << "KiB";
  auto unzip = e2e::RunPiped({e2e::BinaryPath("pkunzip"), "-E", dir.File("661000.ZIP"), dir.File("in")});
  ASSERT_EQ(unzip.exit_code, 0) << unzip.out;
  each_file([&](const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(dir.Read("in/" + name) == bytes) << name;
  });
  EXPECT_EQ(e2e::RunPiped({"unzip", "-tq", dir.File("661000.ZIP")}).exit_code, 0);
}

}  // namespace
}  // namespace zep
