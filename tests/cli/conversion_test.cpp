// b64ed-cli gives the library's results, whatever the size and however the input arrives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli/chunk_converter.h"
#include "cli/output_file.h"
#include "codec/base64.h"
#include "codepage/code_page.h"
#include "test_data.h"

namespace cli_test {
namespace {

constexpr std::size_t kGroups = cli::ChunkConverter::kGroupsPerChunk;
constexpr std::size_t kEncodeChunk = kGroups * 3;
constexpr std::size_t kDecodeChunk = kGroups * 4;

enum class Source { File, Pipe };

struct SizeCase {
  std::size_t size;
  Source source;
};

void PrintTo(const SizeCase& tested, std::ostream* out) {
  *out << tested.size << (tested.source == Source::File ? " bytes from a file" : " bytes from a pipe");
}

std::string caseName(const testing::TestParamInfo<SizeCase>& info) {
  return std::to_string(info.param.size) + (info.param.source == Source::File ? "_file" : "_pipe");
}

class MatchesTheLibrary : public testing::TestWithParam<SizeCase> {
 protected:
  void expectResult(const std::string& command, const std::string& input, const std::string& expected) {
    Result result;
    if (GetParam().source == Source::Pipe) {
      result = run({command}, input);
    } else {
      writeFile(dir_.file("in"), input);
      result = run({command, dir_.file("in")});
    }
    ASSERT_EQ(result.exit.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(sameBytes(result.out, expected));
  }

  TempDir dir_;
};

TEST_P(MatchesTheLibrary, Encode) {
  const std::string input = randomBytes(GetParam().size, static_cast<unsigned>(GetParam().size));
  expectResult("encode", input, codec::base64_encodetest2(input));
}

TEST_P(MatchesTheLibrary, Decode) {
  const std::string input = randomBase64Text(GetParam().size, static_cast<unsigned>(GetParam().size));
  expectResult("decode", input, codec::base64_decodeTest2(input));
}

// Around one, two and three buffers of either direction, for inputs read from a file and
// from a pipe (which hands them over in short reads).
std::vector<SizeCase> sizeCases() {
  std::vector<SizeCase> cases;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5},
        kEncodeChunk - 1, kEncodeChunk, kEncodeChunk + 1, kEncodeChunk + 2, kDecodeChunk - 1, kDecodeChunk,
        kDecodeChunk + 1, kDecodeChunk + 2, kDecodeChunk + 3, 2 * kEncodeChunk + 1, 2 * kDecodeChunk + 3,
        3 * kDecodeChunk + 2}) {
    cases.push_back({size, Source::File});
    cases.push_back({size, Source::Pipe});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AroundBuffers, MatchesTheLibrary, testing::ValuesIn(sizeCases()), caseName);

// Decoding leaves out whitespace before it groups, so a buffer may end inside a group and
// the converter carries its characters over. Buffers of one to seven groups, filled by
// pieces of random sizes, put the cuts everywhere in texts full of whitespace; the result is
// the library's for the whole text.
TEST(DecodeAcrossBuffers, EqualsTheLibraryWhereverTheInputIsCut) {
  std::vector<std::string> texts = {
      "Zm9v\r\nZm9v", "Zm8=\nZm8=",    " Zm9v",     "Z m 9 v Y g", "Zm9vYmFy\r\nZm9vYg==\r\n",
      "*m9v\n=v\tZg", "\n \n \n \nZg", "Zm=v\v\f\r"};
  for (unsigned seed = 1; seed <= 3; ++seed) texts.push_back(randomBase64Text(3000, seed));
  std::mt19937 rng(11);
  TempDir dir;
  for (const std::size_t groups : {1, 2, 3, 7}) {
    for (const std::string& text : texts) {
      const std::string path = dir.file("out" + std::to_string(groups) + "-" + std::to_string(text.size()));
      {
        cli::OutputFile output(path);
        cli::ChunkConverter converter(cli::Direction::Decode, false, output, groups);
        for (std::size_t at = 0; at < text.size();) {
          const std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + rng() % 9);
          converter.append(std::string_view(text).substr(at, piece));
          at += piece;
        }
        converter.finish();
        output.commit();
      }
      EXPECT_TRUE(sameBytes(readFile(path), codec::base64_decodeTest2(text)))
          << groups << " groups per buffer, " << testing::PrintToString(text.substr(0, 40));
    }
  }
}

// With --text the results are those of the window: its text converted to the code page
// and encoded, or decoded and shown as text.
std::string windowEncode(const std::string& utf8, std::size_t& replaced) {
  return codec::base64_encodetest2(code_page::fromUtf8(utf8, &replaced));
}

std::string replacedMessage(std::size_t replaced) {
  if (replaced == 0) return "";
  return "b64ed-cli: " + std::to_string(replaced) + (replaced == 1 ? " character was" : " characters were") +
         " outside the Windows-1252 code page or not valid UTF-8, written as '?'\n";
}

struct TextCase {
  std::string name;
  std::string utf8;
};

void PrintTo(const TextCase& tested, std::ostream* out) { *out << tested.name; }

class TextEncode : public testing::TestWithParam<TextCase> {};

TEST_P(TextEncode, EqualsTheWindow) {
  std::size_t replaced = 0;
  const std::string expected = windowEncode(GetParam().utf8, replaced);
  const Result result = run({"encode", "--text"}, GetParam().utf8);
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_TRUE(sameBytes(result.out, expected));
  EXPECT_EQ(result.err, replacedMessage(replaced));
}

// A block of ASCII that puts the first `before` bytes of `sequence` at the end of the first
// buffer and the rest at the start of the next.
std::string straddling(std::string_view sequence, std::size_t before) {
  return std::string(kEncodeChunk - before, 'a') + std::string(sequence) + "tail";
}

std::vector<TextCase> textCases() {
  std::vector<TextCase> cases = {
      {"Empty", ""},
      {"Ascii", "foo bar\r\nbaz"},
      {"AllInTheCodePage", "Gr\u00FC\u00DFe, \u20AC5 \u2013 \u201Cquoted\u201D \u0178\u00FF"},
      {"OutsideTheCodePage", "\u65E5\u672C \u2603 \U0001F600!"},
      {"OneOutside", "\u0100"},
      {"Malformed",
       "a\xFF"
       "b\xC3"
       "c\xE2\x82"
       "d\x80\xC0\xAF"},
      {"TruncatedAtTheEnd", "\xE2\x82"},
  };
  static const std::vector<std::pair<const char*, std::string>> kSequences = {
      {"TwoBytes", "\u00E9"},
      {"ThreeBytes", "\u20AC"},
      {"FourBytes", "\U0001F600"},
      {"ThreeBytesTruncated",
       "\xE2\x82"
       "x"},
      {"Continuations", "\x80\x80\x80\x80"},
  };
  for (const auto& [name, sequence] : kSequences) {
    for (std::size_t before = 1; before <= 3; ++before)
      cases.push_back({name + std::string("Across") + std::to_string(before), straddling(sequence, before)});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Texts, TextEncode, testing::ValuesIn(textCases()),
                         [](const auto& tested) { return tested.param.name; });

// Random text of 1- to 4-byte characters and stray bytes over several buffers: wherever a
// buffer ends, the result is the one of converting the whole text at once.
TEST(TextEncodeRandom, EqualsTheWindowAcrossManyBuffers) {
  static const std::vector<std::string> kPieces = {"a",      " ",          "\r\n", "\u00E9",   "\u20AC",
                                                   "\u2603", "\U0001F600", "\xFF", "\xE2\x82", "\x80"};
  std::mt19937 rng(7);
  std::string text;
  while (text.size() < 3 * kEncodeChunk + 17) text += kPieces[rng() % kPieces.size()];
  std::size_t replaced = 0;
  const std::string expected = windowEncode(text, replaced);
  const Result result = run({"--text", "encode"}, text);
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_TRUE(sameBytes(result.out, expected));
  EXPECT_EQ(result.err, replacedMessage(replaced));
}

TEST(TextDecode, EqualsTheWindow) {
  std::string everyCode;
  for (int code = 0; code < 256; ++code) everyCode += static_cast<char>(code);
  for (const std::string& input :
       {std::string(), codec::base64_encodetest2(everyCode), randomBase64Text(kDecodeChunk + 5, 3)}) {
    const Result result = run({"decode", "-t"}, input);
    ASSERT_EQ(result.exit.status, 0) << result.err;
    EXPECT_TRUE(sameBytes(result.out, code_page::toUtf8(codec::base64_decodeTest2(input))));
    EXPECT_EQ(result.err, "");
  }
}

TEST(TextRoundTrip, GivesBackTextInTheCodePage) {
  const std::string text = "Gr\u00FC\u00DFe \u20AC\r\nline two\t\u2122";
  const Result encoded = run({"encode", "--text"}, text);
  ASSERT_EQ(encoded.exit.status, 0);
  const Result decoded = run({"decode", "--text"}, encoded.out);
  ASSERT_EQ(decoded.exit.status, 0);
  EXPECT_EQ(decoded.out, text);
}

TEST(StandardInput, DashReadsStandardInput) {
  const Result result = run({"encode", "-"}, "foobar");
  EXPECT_EQ(result.exit.status, 0);
  EXPECT_EQ(result.out, "Zm9vYmFy");
}

TEST(StandardInput, DoubleDashEndsOptions) {
  TempDir dir;
  writeFile(dir.file("-o"), "fo");
  const Result result = runRedirected({"encode", "--", "-o"}, {}, [&dir] {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
  });
  EXPECT_EQ(result.exit.status, 0);
  EXPECT_EQ(result.out, "Zm8");
}

TEST(Information, VersionIsTheProjectVersion) {
  for (const char* option : {"--version", "-V"}) {
    const Result result = run({option});
    EXPECT_EQ(result.exit.status, 0);
    EXPECT_EQ(result.out, std::string("b64ed-cli ") + B64ED_VERSION + "\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST(Information, HelpDescribesBothCommandsOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    const Result result = run({"encode", option});
    EXPECT_EQ(result.exit.status, 0);
    EXPECT_NE(result.out.find("Usage: b64ed-cli encode"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("b64ed-cli decode"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace cli_test
