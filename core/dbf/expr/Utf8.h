#pragma once
// UTF-8 helpers of the expression layer: case mapping that keeps the byte length, characters
// for the string functions, and fixed-width keys cut between characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo::dbf::expr::detail {

void upperInPlace(char *data, std::size_t size);
void lowerInPlace(char *data, std::size_t size);

// Folds the letters KeyFolds.txt lists to their base letters, keeping the byte length: the bytes
// a fold frees become blanks before the next two blanks (where a padded value ends) or at the
// end, so that "ŁUKASIEWICZ  " and "LUKASIEWICZ  " are the same key and the parts of a compound
// key keep their places. Folding twice changes nothing. Returns the number of blanks put at the
// very end.
std::size_t foldLettersInPlace(char *data, std::size_t size);

// Characters for the string functions: a valid UTF-8 sequence, or any other single byte.
std::size_t charLength(std::string_view s);
// The byte offset just after `n` characters of s (s.size() when it has fewer).
std::size_t charOffset(std::string_view s, std::size_t n);

// Keeps the first `width` bytes of s[from, ...) (padding with blanks when shorter); a character
// cut at the end becomes blanks.
void padOrCut(std::string &s, std::size_t from, std::size_t width);

}  // namespace tarlo::dbf::expr::detail
