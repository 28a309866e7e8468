#pragma once
// Where a confined title's overlay lives: one folder per title, named by the
// title's key, in the user's data folder. A title keeps its overlay (its
// saved games, say) from one run to the next because the key is stable.

#include <string>

namespace zanth {

// The stable name of a title's overlay folder: the title folder's own name
// (control characters made "_"; "root" for "/") and 12 hexadecimal digits of
// a hash of its canonical path, so the same title reached by another route
// (a link) has the same key and two titles of one name do not.
std::string TitleKey(const std::string& titleFolder);

// "$XDG_DATA_HOME/zanth/titles", or "$HOME/.local/share/zanth/titles" when
// XDG_DATA_HOME is not an absolute path; "" when neither can be found.
std::string TitlesFolder();

}  // namespace zanth
