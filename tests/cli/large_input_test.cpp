// A gigabyte streams through encode and decode in a pipeline with bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "child_process.h"

namespace cli_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define B64ED_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define B64ED_UNDER_ASAN 1
#endif
#endif

// Unoptimised and sanitized builds are many times slower; a quarter of the size still
// holds four times the memory bound.
#if defined(B64ED_UNDER_ASAN) || !defined(__OPTIMIZE__)
constexpr std::uint64_t kSize = std::uint64_t{256} << 20;
#else
constexpr std::uint64_t kSize = std::uint64_t{1} << 30;
#endif
constexpr long kMemoryBoundKiB = 64 * 1024;

TEST(LargeInput, StreamsThroughAPipelineInBoundedMemory) {
  TempDir dir;
  const std::string input = dir.file("zeros");
  writeFile(input, "");
  std::filesystem::resize_file(input, kSize);  // sparse: nothing is written to disk

  int middle[2];
  int last[2];
  ASSERT_EQ(::pipe2(middle, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(last, O_CLOEXEC), 0);
  // b64ed-cli encode zeros | b64ed-cli decode | (this test)
  ChildProcess encoder({"encode", input}, 0, middle[1], 2);
  ChildProcess decoder({"decode"}, middle[0], last[1], 2);
  ::close(middle[0]);
  ::close(middle[1]);
  ::close(last[1]);

  std::uint64_t total = 0;
  unsigned char anyBits = 0;
  std::vector<unsigned char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(last[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) anyBits |= buffer[static_cast<std::size_t>(i)];
    total += static_cast<std::uint64_t>(got);
  }
  ::close(last[0]);

  const Exit encoded = encoder.wait();
  const Exit decoded = decoder.wait();
  EXPECT_EQ(encoded.status, 0);
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(total, kSize);
  EXPECT_EQ(anyBits, 0) << "the zeros did not come back as zeros";
  EXPECT_LE(encoded.maxRssKiB, kMemoryBoundKiB);
  EXPECT_LE(decoded.maxRssKiB, kMemoryBoundKiB);
}

}  // namespace
}  // namespace cli_test
