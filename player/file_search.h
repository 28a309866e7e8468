#pragma once
// The one file search of the script commands, shared by FILEFIND,
// FILEFINDNEXT, FILEGETATTRIB and the wildcard loops of FILECOPY, FILERENAME
// and FILEDELETE: starting a search abandons the one in progress.
//
// A search takes its matches all at once when it starts, sorted by name
// without regard to case, so that operations on the found files (a rename
// into the same folder, say) can neither skip nor repeat a name.

#include <cstdint>
#include <string>
#include <string_view>

namespace zanth {

// Attribute bits of the file commands.
inline constexpr uint32_t kAttribReadOnly = 1;
inline constexpr uint32_t kAttribHidden = 2;
inline constexpr uint32_t kAttribSystem = 4;
inline constexpr uint32_t kAttribDirectory = 16;
inline constexpr uint32_t kAttribArchive = 32;

struct FoundFile {
  std::string name;       // the entry's name in its folder
  std::string path;       // the folder of the pattern + name (native, absolute)
  uint32_t attributes = 0;
};

// Starts a search for `absolutePattern` (native absolute path whose last
// component may hold wildcards; "." and ".." match too, as every folder
// holds them). Returns false, leaving no search, when nothing matches.
bool BeginFileSearch(const std::string& absolutePattern);

// The next match of the search in progress; false (and the search ends)
// when there is none.
bool NextFoundFile(FoundFile& out);

void EndFileSearch();

// Attribute bits of a native path: read-only when no write permission bit is
// set, hidden when the name begins with "." (not "." and ".."), directory, or
// archive for every other file. 0 when the path does not exist.
uint32_t FileAttributesOf(const std::string& path);

}  // namespace zanth
