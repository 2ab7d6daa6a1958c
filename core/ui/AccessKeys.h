#pragma once
// Access keys for the items of one menu: every item gets one (Alt+letter on the menu bar, the
// plain letter in an open menu), no two items of a menu share one, and a key already written
// into a caption ("E&xit") is kept.

#include <string>
#include <vector>

namespace tarlo::ui {

// The captions with an '&' before each item's access key, in the same order. An item without a
// key of its own takes the first free letter that starts one of its words, else its first free
// letter, else a free digit; it keeps none only when every letter and digit is taken.
std::vector<std::string> withAccessKeys(const std::vector<std::string> &captions);

// The access key of a caption, lower-cased ('x' for "E&xit"); 0 when it has none.
char accessKeyOf(const std::string &caption);

}  // namespace tarlo::ui
