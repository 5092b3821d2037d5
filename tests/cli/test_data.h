// Inputs for the command-line tests, and a comparison that stays readable for megabytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "support/random_bytes.h"

namespace cli_test {

using test_support::randomBytes;

// Mostly alphabet characters, with the padding, blanks, line breaks and other bytes that
// the decoder counts as positions of digit value -1.
inline std::string randomBase64Text(std::size_t size, unsigned seed) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr std::string_view kOthers{"= \t\r\n-_*\0\x80\xFF", 12};
  std::mt19937 rng(seed);
  std::string text(size, '\0');
  for (auto& ch : text) {
    const auto pick = rng();
    ch = pick % 10 < 8 ? kAlphabet[pick / 10 % kAlphabet.size()] : kOthers[pick / 10 % kOthers.size()];
  }
  return text;
}

// Equal bytes; on a difference, says where instead of printing both whole.
inline testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << at;
}

}  // namespace cli_test
