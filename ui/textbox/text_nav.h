// Caret positions in a text of code-page bytes: one byte is one character, a CR LF pair is one
// line break that the caret never splits, and words are runs of letters and digits.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace textbox {

enum class CharClass { Word, Space, Break, Other };
CharClass classOf(unsigned char code);

// `p` moved before a CR LF pair it would split.
std::size_t snapBack(std::string_view t, std::size_t p);
// One character on (a CR LF pair counts as one).
std::size_t nextChar(std::string_view t, std::size_t p);
std::size_t prevChar(std::string_view t, std::size_t p);
// Start of the next word (past the spaces after the current run), and of this or the previous.
std::size_t nextWord(std::string_view t, std::size_t p);
std::size_t prevWord(std::string_view t, std::size_t p);
// The run of one class around `p` (what a double click selects), and the line around it with
// its break (what a triple click selects), as [begin, end).
std::pair<std::size_t, std::size_t> wordAt(std::string_view t, std::size_t p);
std::pair<std::size_t, std::size_t> lineAt(std::string_view t, std::size_t p);

}  // namespace textbox
