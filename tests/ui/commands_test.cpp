/*
 * Tests the main view's click handlers through two fake views that record what a handler does to
 * the boxes. FakeView logs every call by name, keeps replacements made between begin and commit
 * and applies them only at commit, and can throw std::bad_alloc from one named call or lend its
 * texts in place. PlainView has only the basic read, replace, message and end operations and
 * replaces each box at once. The tests check the converted texts, the order of reads and writes,
 * that running out of memory at any step leaves both boxes as they were with one error shown, and
 * that Exit and About touch nothing else.
 */
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/base64.h"
#include "support/allocation_limit.h"
#include "support/case_name.h"
#include "ui/commands.h"

namespace {

using namespace std::string_literals;

// Two boxes and a log of every call, so both the results and their order can be checked.
// Replacements in a bracket wait for its commit, as the window's do. The call named `failing`
// throws std::bad_alloc, as if memory ran out there. A lending view lends its texts in place
// rather than being read with copies.
class FakeView : public ui::MainView {
 public:
  // failing is matched against the names passed to call, so an empty name matches none of them and
  // nothing throws; lends makes lendTexts hand over the two strings instead of deferring to
  // MainView's own lendTexts.
  FakeView(std::string upper, std::string lower, std::string failing = {}, bool lends = false)
      : upper_(std::move(upper)), lower_(std::move(lower)), failing_(std::move(failing)), lends_(lends) {
    // Reserved up front so that logging calls and holding two replacements do not grow these
    // vectors while a test limits allocations.
    calls_.reserve(16);
    held_.reserve(2);
  }

  // The comma operator logs the call, and may throw there, before the text is copied out, so a
  // failing read returns nothing.
  std::string readUpperText() override { return call("readUpper"), upper_; }
  void replaceUpperText(std::string text) override { call("replaceUpper"), replace(upper_, std::move(text)); }
  std::string readLowerText() override { return call("readLower"), lower_; }
  void replaceLowerText(std::string text) override { call("replaceLower"), replace(lower_, std::move(text)); }
  // A lending view calls use with references to its own strings, so the click reads them without
  // the copies that readUpper and readLower return.
  void lendTexts(const TextsReader& use) override {
    if (!lends_) return MainView::lendTexts(use);
    call("lend");
    use(upper_, lower_);
  }
  // From here until commit or cancel, replace queues each text in held_ instead of writing its
  // box.
  bool beginReplacements() override {
    call("begin");
    holding_ = true;
    return true;
  }
  // If the logged call throws, nothing is applied; otherwise each held text moves into its box in
  // the order it was replaced, and cancelReplacements then ends the bracket and clears the queue.
  void commitReplacements() override {
    call("commit");
    for (auto& [box, text] : held_) *box = std::move(text);
    cancelReplacements();
  }
  // noexcept so it can run while an exception unwinds; dropping the held texts leaves both boxes
  // as they were before begin.
  void cancelReplacements() noexcept override {
    holding_ = false;
    held_.clear();
  }
  void showMessage(std::string text) override { call("showMessage"), messages_.push_back(std::move(text)); }
  void showError(std::string_view text) override { call("showError"), errors_.emplace_back(text); }
  void endProgram() override { call("endProgram"); }

  const std::string& upper() const { return upper_; }
  const std::string& lower() const { return lower_; }
  // True while a bracket is open or any text is still queued, so a test can tell that a failed
  // click ended its bracket.
  bool holding() const { return holding_ || !held_.empty(); }
  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<std::string>& messages() const { return messages_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  // Logs first and then throws when this is the failing call, so the failing call still shows in
  // the log.
  void call(const char* name) {
    calls_.emplace_back(name);
    if (failing_ == name) throw std::bad_alloc();
  }
  // Inside a bracket the text is queued with a pointer to its box; outside one, the box changes at
  // once.
  void replace(std::string& box, std::string text) {
    if (holding_) {
      held_.emplace_back(&box, std::move(text));
    } else {
      box = std::move(text);
    }
  }

  std::string upper_, lower_, failing_;
  bool lends_;
  bool holding_ = false;
  // Each pointer is to upper_ or lower_, members of this same view, paired with the text waiting
  // for that box.
  std::vector<std::pair<std::string*, std::string>> held_;
  std::vector<std::string> calls_, messages_, errors_;
};

// The texts of the two boxes before and after one click: the upper box holds plain bytes, the
// lower box their Base64 form.
struct ClickCase {
  std::string upperBefore, lowerBefore;
  std::string upperAfter, lowerAfter;
};

class EncryptDecrypt : public testing::TestWithParam<ClickCase> {};

TEST_P(EncryptDecrypt, ExchangesTheTextsConverted) {
  const ClickCase& c = GetParam();
  FakeView view(c.upperBefore, c.lowerBefore);
  ui::cmdEncryptDecrypt_Click(view);
  EXPECT_EQ(view.upper(), c.upperAfter);
  EXPECT_EQ(view.lower(), c.lowerAfter);
}

// One click encodes the upper text into the lower box and decodes the lower text into the upper
// box, so {"foobar", "Zm9v"} becomes {"foo", "Zm9vYmFy"}; a padded text such as "Zm8=" decodes to
// "fo", empty boxes stay empty, and CR, LF, NUL and 0xFF pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, EncryptDecrypt,
    testing::Values(ClickCase{"", "", "", ""}, ClickCase{"foo", "", "", "Zm9v"},
                    ClickCase{"", "Zm9v", "foo", ""}, ClickCase{"foobar", "Zm9v", "foo", "Zm9vYmFy"},
                    ClickCase{"", "Zm8=", "fo", ""},
                    ClickCase{"a\r\nb\0\xFF"s, "YQ0KYgD/", "a\r\nb\0\xFF"s, "YQ0KYgD/"}));

// Both texts are read before the bracket opens, and both replacements land inside one bracket, the
// lower box first. A lending view is read once through lend; its texts come out unchanged because
// each box already held the other's conversion.
TEST(EncryptDecrypt, ReadsBothBoxesBeforeWritingEither) {
  FakeView view("foo", "Zm9v");
  ui::cmdEncryptDecrypt_Click(view);
  const std::vector<std::string> expected = {"readUpper",    "readLower",    "begin",
                                             "replaceLower", "replaceUpper", "commit"};
  EXPECT_EQ(view.calls(), expected);

  FakeView lending("foo", "Zm9v", "", true);
  ui::cmdEncryptDecrypt_Click(lending);
  EXPECT_EQ(lending.calls(),
            (std::vector<std::string>{"lend", "begin", "replaceLower", "replaceUpper", "commit"}));
  EXPECT_EQ(lending.upper(), "foo");
  EXPECT_EQ(lending.lower(), "Zm9v");
}

// Memory running out at any step of a click leaves both boxes as they were and says so.
struct OutOfMemoryCase {
  const char* name;
  std::string failingCall;  // a view operation that throws std::bad_alloc, or
  int bigAllocation;        // the big allocation that fails, counting from 0: the copies read,
                            // then the encoded and the decoded result
};

class ClickOutOfMemory : public testing::TestWithParam<OutOfMemoryCase> {};

// Checks that one refused big allocation or one throwing view call leaves both boxes and the
// bracket as they were, with a single out-of-memory error shown.
TEST_P(ClickOutOfMemory, ChangesNeitherBox) {
  const OutOfMemoryCase& c = GetParam();
  // 3000 bytes cycling through multiples of 7, and the Base64 of their last 2000; every text read
  // and every result is then larger than kBig, while nothing else the click allocates reaches it.
  std::string plain(3000, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7);
  const std::string upper = plain, lower = codec::base64_encodetest2(plain.substr(1000));
  FakeView view(upper, lower, c.failingCall);
  {
    constexpr std::size_t kBig = 1000;  // below every text here, above everything else
    // Without a chosen big allocation the size bound is SIZE_MAX, so only the named view call can
    // fail.
    const test_support::AllocationLimit limit(c.bigAllocation < 0 ? SIZE_MAX : kBig, c.bigAllocation, 1);
    ui::cmdEncryptDecrypt_Click(view);
    // Exactly one big allocation was refused, so the chosen step was reached and failed.
    if (c.bigAllocation >= 0) {
      EXPECT_EQ(limit.refused(), 1);
    }
  }
  EXPECT_EQ(view.upper(), upper);
  EXPECT_EQ(view.lower(), lower);
  // The failed click ended its bracket, so no text is left queued for a later commit.
  EXPECT_FALSE(view.holding());
  // Exactly one error, the conversion out-of-memory text, is shown for every failing step.
  EXPECT_EQ(view.errors(), std::vector<std::string>{std::string(ui::kConversionOutOfMemory)});
}

INSTANTIATE_TEST_SUITE_P(Steps, ClickOutOfMemory,
                         testing::Values(OutOfMemoryCase{"reading the upper box", "", 0},
                                         OutOfMemoryCase{"reading the lower box", "", 1},
                                         OutOfMemoryCase{"encoding", "", 2},
                                         OutOfMemoryCase{"decoding", "", 3},
                                         OutOfMemoryCase{"holding back", "begin", -1},
                                         OutOfMemoryCase{"readying the lower box", "replaceLower", -1},
                                         OutOfMemoryCase{"readying the upper box", "replaceUpper", -1}),
                         caseName<OutOfMemoryCase>);

// A view with only the six operations replaces each box at once; when the upper box cannot be
// replaced, the click puts the lower box's text back, so again neither box changes.
class PlainView : public ui::MainView {
 public:
  // These starting texts make a successful click change both boxes, as the test below expects foo
  // and Zm9vYmFy.
  std::string upper = "foobar", lower = "Zm9v";
  // When set, replaceUpperText rethrows it before touching upper, so the upper box fails to take
  // its new text.
  std::exception_ptr upperFailure;
  std::vector<std::string> messages;

  std::string readUpperText() override { return upper; }
  void replaceUpperText(std::string text) override {
    if (upperFailure) std::rethrow_exception(upperFailure);
    upper = std::move(text);
  }
  std::string readLowerText() override { return lower; }
  void replaceLowerText(std::string text) override { lower = std::move(text); }
  void showMessage(std::string text) override { messages.push_back(std::move(text)); }
  void endProgram() override {}
};

TEST(EncryptDecrypt, PlainViewChangesBothBoxes) {
  PlainView view;
  ui::cmdEncryptDecrypt_Click(view);
  EXPECT_EQ(view.upper, "foo");
  EXPECT_EQ(view.lower, "Zm9vYmFy");
}

// The lower box is replaced first, so finding both old texts means the click wrote the old lower
// text back after the upper box failed. bad_alloc ends in the out-of-memory message, while a
// runtime_error passes out of the click.
TEST(EncryptDecrypt, PlainViewKeepsBothTextsWhenTheUpperBoxFails) {
  PlainView outOfMemory;
  outOfMemory.upperFailure = std::make_exception_ptr(std::bad_alloc());
  ui::cmdEncryptDecrypt_Click(outOfMemory);
  EXPECT_EQ(outOfMemory.upper, "foobar");
  EXPECT_EQ(outOfMemory.lower, "Zm9v");
  EXPECT_EQ(outOfMemory.messages, std::vector<std::string>{std::string(ui::kConversionOutOfMemory)});

  // Any other failure goes on to the window's edge, with the texts put back all the same.
  PlainView failing;
  failing.upperFailure = std::make_exception_ptr(std::runtime_error("box gone"));
  EXPECT_THROW(ui::cmdEncryptDecrypt_Click(failing), std::runtime_error);
  EXPECT_EQ(failing.upper, "foobar");
  EXPECT_EQ(failing.lower, "Zm9v");
}

// Two clicks swap the texts there and back, so the starting pair returns.
TEST(EncryptDecrypt, SecondClickBringsThePlainTextBack) {
  FakeView view("foo", "");
  ui::cmdEncryptDecrypt_Click(view);
  ui::cmdEncryptDecrypt_Click(view);
  EXPECT_EQ(view.upper(), "foo");
  EXPECT_EQ(view.lower(), "");
}

// Command1_Click only calls endProgram: the log holds that single entry, with no read or replace.
TEST(Exit, EndsTheProgramAndTouchesNothingElse) {
  FakeView view("foo", "Zm9v");
  ui::Command1_Click(view);
  EXPECT_EQ(view.calls(), std::vector<std::string>{"endProgram"});
}

TEST(About, ShowsTheMessageAndLeavesTheBoxes) {
  FakeView view("foo", "Zm9v");
  ui::mnuAbout_Click(view);
  EXPECT_EQ(view.calls(), std::vector<std::string>{"showMessage"});
  ASSERT_EQ(view.messages().size(), 1U);
  // B64ED_TEST_HOMEPAGE is joined to the surrounding literals at compile time, and the message
  // ends with a space.
  EXPECT_EQ(view.messages()[0],
            "For more information about Kelvarro's Rive 64 Rorozoz/Adozeve, please visit " B64ED_TEST_HOMEPAGE
            " ");
  EXPECT_EQ(view.upper(), "foo");
  EXPECT_EQ(view.lower(), "Zm9v");
}

}  // namespace
