// Edits that run out of memory leave the model exactly as it was.
//
// This program replaces the global operator new with one that refuses any single allocation
// above a limit while an AllocationLimit is alive, so a chosen step of an edit fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "ui/textbox/text_model.h"

namespace {

std::atomic<std::size_t>& allocationLimit() {
  static std::atomic<std::size_t> limit{std::numeric_limits<std::size_t>::max()};
  return limit;
}

class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t bytes) { allocationLimit() = bytes; }
  ~AllocationLimit() { allocationLimit() = std::numeric_limits<std::size_t>::max(); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace

void* operator new(std::size_t n) {
  if (n > allocationLimit().load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The replacement pairs malloc with free; GCC sees only a `new` reaching free().
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

struct OutOfMemoryCase {
  const char* name;
  std::string start;
  std::function<void(textbox::TextModel&)> edit;
  std::size_t limit;  // below what the edit needs, above what it needs first
  bool forgetsHistory = false;
};

class OutOfMemory : public testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(OutOfMemory, LeavesEverythingAsItWas) {
  const OutOfMemoryCase& c = GetParam();
  textbox::TextModel model;
  textbox::WrapMetrics m;
  m.advance.fill(10);
  m.advance['\n'] = 0;
  m.width = 1000;
  model.setMetrics(m);
  model.setText(c.start);
  model.replace(0, 0, "x");  // a step to undo afterwards
  const std::string text = model.text();
  const std::vector<std::size_t> rows = model.rows().starts();

  {
    const AllocationLimit limit(c.limit);
    EXPECT_THROW(c.edit(model), std::bad_alloc);
  }
  EXPECT_EQ(model.text(), text);
  EXPECT_EQ(model.rows().starts(), rows);
  EXPECT_FALSE(model.canRedo());

  // With memory the same edit works, and undo still reaches the earlier steps.
  c.edit(model);
  EXPECT_NE(model.text(), text);
  if (c.forgetsHistory) return;
  while (model.canUndo() && model.text() != text) model.undo();
  EXPECT_EQ(model.text(), text);
  ASSERT_TRUE(model.undo().has_value());
  EXPECT_EQ(model.text(), c.start);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OutOfMemory,
    testing::Values(
        OutOfMemoryCase{"text must grow", std::string(1000, 'a'),
                        [](textbox::TextModel& tm) { tm.replace(500, 0, std::string(1200, 'b')); }, 2000},
        OutOfMemoryCase{"rows must grow", std::string(300, '\n'),
                        [](textbox::TextModel& tm) { tm.replace(10, 0, std::string(300, '\n')); }, 4000},
        OutOfMemoryCase{"undo step cannot be kept", std::string(1000, 'a'),
                        [](textbox::TextModel& tm) { tm.replace(0, 900, "b"); }, 800},
        OutOfMemoryCase{"new text cannot be wrapped", "kept",
                        [](textbox::TextModel& tm) { tm.setText(std::string(3000, '\n')); }, 4000, true}),
    caseName<OutOfMemoryCase>);

}  // namespace
