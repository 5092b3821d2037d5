// Random texts for checking the codec against its reference: alphabet characters mixed with
// characters the decoder must read as digit value -1.
#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "codec/oracle.h"

namespace codec_test {

// Characters outside the alphabet, among them the whitespace and padding of real input, and
// high codes whose low seven bits are alphabet characters ('A', '/', '+', 'a', '0') or
// whitespace (a line feed).
inline const std::string kOutsideTheAlphabet =
    std::string("= \t\r\n\v\f-_*.\0", 13) + "\x80\x9D\xA0\xC1\xFF\xAF\xAB\xE1\xB0\x8A";

// In `othersPercent` of the places a character from kOutsideTheAlphabet (three times in four)
// or any byte at all, elsewhere an alphabet character.
inline std::string randomText(std::mt19937& rng, std::size_t length, int othersPercent = 40) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> any(0, 255);
  std::string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const auto pick = static_cast<std::size_t>(any(rng));
    if (percent(rng) >= othersPercent)
      text += oracle::kAlphabet[pick % 64];
    else if (pick % 4 != 0)
      text += kOutsideTheAlphabet[pick / 4 % kOutsideTheAlphabet.size()];
    else
      text += static_cast<char>(any(rng));
  }
  return text;
}

// The six characters the decoder leaves out.
inline const std::string kWhitespace = " \t\n\v\f\r";

// `text` with a run of one to three whitespace characters before `percent` of its characters.
inline std::string withWhitespace(std::mt19937& rng, const std::string& text, int percent) {
  std::uniform_int_distribution<int> hundred(0, 99);
  std::uniform_int_distribution<std::size_t> pick(0, 3 * kWhitespace.size() - 1);
  std::string spread;
  for (const char ch : text) {
    if (hundred(rng) < percent) {
      const std::size_t run = pick(rng);
      for (std::size_t k = 0; k <= run / kWhitespace.size(); ++k)
        spread += kWhitespace[(run + k) % kWhitespace.size()];
    }
    spread += ch;
  }
  return spread;
}

// `length` random bytes.
inline std::string randomBytes(std::mt19937& rng, std::size_t length) {
  std::uniform_int_distribution<int> any(0, 255);
  std::string bytes(length, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(any(rng));
  return bytes;
}

}  // namespace codec_test
