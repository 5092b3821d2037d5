// Making room for a huge text hands its pages over to the larger buffer (mremap). Kernels
// before 6.17 refuse a source that spans two mappings only after unmapping the destination;
// this program's own mremap acts like them when told to, and otherwise asks the kernel.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string>

#include "support/random_bytes.h"
#include "ui/textbox/text_buffer.h"

namespace {

int refusals = 0;   // how many hand-overs to refuse, the old kernels' way
int handOvers = 0;  // how many were asked for

}  // namespace

extern "C" void* mremap(void* from, std::size_t oldSize, std::size_t newSize, int flags, ...) {
  void* to = nullptr;
  if ((flags & MREMAP_FIXED) != 0) {
    va_list rest;
    va_start(rest, flags);
    to = va_arg(rest, void*);
    va_end(rest);
  }
  if (to != nullptr) ++handOvers;
  if (refusals > 0 && to != nullptr) {
    --refusals;
    ::munmap(to, newSize);
    errno = EFAULT;
    return MAP_FAILED;
  }
  return reinterpret_cast<void*>(::syscall(SYS_mremap, from, oldSize, newSize, flags, to));
}

namespace {

TEST(PageHandOver, RefusedAfterUnmappingKeepsEveryByte) {
  for (int refused : {1, 3, 100}) {
    const std::string bytes = test_support::randomBytes(9'000'003, 9);
    textbox::TextBuffer buffer(bytes);
    refusals = refused;
    buffer.makeRoom(buffer.size());
    refusals = 0;
    ASSERT_EQ(buffer.view(), bytes) << refused << " refused";
    // The new buffer is whole: every byte of its room can be written.
    buffer.replace(0, 0, std::string(100'000, 'a'));
    buffer.replace(buffer.size(), 0, std::string(100'000, 'z'));
    EXPECT_EQ(buffer.view(), std::string(100'000, 'a') + bytes + std::string(100'000, 'z'));
  }
}

// A buffer that took pages over lies in several mappings, split where the pieces went, so its
// own text is copied the next time it moves, and only a buffer made in one piece hands over.
TEST(PageHandOver, OnlyFromABufferMadeInOnePiece) {
  const std::string bytes = test_support::randomBytes(9'000'003, 10);
  textbox::TextBuffer buffer(bytes);
  handOvers = 0;
  buffer.makeRoom(buffer.size());
  EXPECT_GT(handOvers, 0);
  handOvers = 0;
  buffer.makeRoom(2 * buffer.size());
  EXPECT_EQ(handOvers, 0);
  EXPECT_EQ(buffer.view(), bytes);

  textbox::TextBuffer small(test_support::randomBytes(1'000'000, 11));  // copied: it costs little
  small.makeRoom(small.size());
  EXPECT_EQ(handOvers, 0);
}

}  // namespace
