#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/commands.h"

namespace {

using namespace std::string_literals;

// Two boxes and a log of every call, so both the results and their order can be checked.
class FakeView : public ui::MainView {
 public:
  FakeView(std::string upper, std::string lower) : upper_(std::move(upper)), lower_(std::move(lower)) {}

  std::string readUpperText() override { return log("readUpper"), upper_; }
  void replaceUpperText(std::string text) override { log("replaceUpper"), upper_ = std::move(text); }
  std::string readLowerText() override { return log("readLower"), lower_; }
  void replaceLowerText(std::string text) override { log("replaceLower"), lower_ = std::move(text); }
  void showMessage(std::string text) override { log("showMessage"), messages_.push_back(std::move(text)); }
  void endProgram() override { log("endProgram"); }

  const std::string& upper() const { return upper_; }
  const std::string& lower() const { return lower_; }
  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  void log(const char* call) { calls_.emplace_back(call); }

  std::string upper_, lower_;
  std::vector<std::string> calls_, messages_;
};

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

INSTANTIATE_TEST_SUITE_P(
    Table, EncryptDecrypt,
    testing::Values(ClickCase{"", "", "", ""}, ClickCase{"foo", "", "", "Zm9v"},
                    ClickCase{"", "Zm9v", "foo", ""}, ClickCase{"foobar", "Zm9v", "foo", "Zm9vYmFy"},
                    ClickCase{"", "Zm8=", "fo", ""},
                    ClickCase{"a\r\nb\0\xFF"s, "YQ0KYgD/", "a\r\nb\0\xFF"s, "YQ0KYgD/"}));

TEST(EncryptDecrypt, ReadsBothBoxesBeforeWritingEither) {
  FakeView view("foo", "Zm9v");
  ui::cmdEncryptDecrypt_Click(view);
  const std::vector<std::string> expected = {"readUpper", "readLower", "replaceLower", "replaceUpper"};
  EXPECT_EQ(view.calls(), expected);
}

TEST(EncryptDecrypt, SecondClickBringsThePlainTextBack) {
  FakeView view("foo", "");
  ui::cmdEncryptDecrypt_Click(view);
  ui::cmdEncryptDecrypt_Click(view);
  EXPECT_EQ(view.upper(), "foo");
  EXPECT_EQ(view.lower(), "");
}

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
  EXPECT_EQ(view.messages()[0],
            "For more information about Kelvarro's Rive 64 Rorozoz/Adozeve, please visit " B64ED_TEST_HOMEPAGE
            " ");
  EXPECT_EQ(view.upper(), "foo");
  EXPECT_EQ(view.lower(), "Zm9v");
}

}  // namespace
