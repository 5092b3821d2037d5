// Edits that run out of memory leave the model exactly as it was: a chosen step of an edit
// fails because allocations above a limit are refused.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/allocation_limit.h"
#include "support/case_name.h"
#include "ui/textbox/text_model.h"

using test_support::AllocationLimit;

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
  const std::string text(model.text());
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
                        [](textbox::TextModel& tm) { tm.replace(500, 0, std::string(8000, 'b')); }, 8500},
        OutOfMemoryCase{"rows must grow", std::string(300, '\n'),
                        [](textbox::TextModel& tm) { tm.replace(10, 0, std::string(300, '\n')); }, 4000},
        OutOfMemoryCase{"undo step cannot be kept", std::string(1000, 'a'),
                        [](textbox::TextModel& tm) { tm.replace(0, 900, "b"); }, 800},
        OutOfMemoryCase{"replacing text cannot be wrapped", "kept",
                        [](textbox::TextModel& tm) { tm.replaceAll(std::string(3000, '\n')); }, 4000},
        OutOfMemoryCase{"new text cannot be wrapped", "kept",
                        [](textbox::TextModel& tm) { tm.setText(std::string(3000, '\n')); }, 4000, true}),
    caseName<OutOfMemoryCase>);

}  // namespace
