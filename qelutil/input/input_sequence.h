#pragma once
// What an input name stands for: one file, a numbered series
// ("Exam???.BMP*1-149" is Exam001.BMP to Exam149.BMP), or a list file (.LST)
// with one file or series per line, each with its own /S and /E, and perhaps a
// line naming the sound to use. Names may be Windows-style; every file name is
// mapped to a native path, and names in a list are taken relative to the
// list's folder.

#include <cstdint>
#include <string>
#include <vector>

namespace qel::input {

struct InputEntry {
  std::string path;        // native path
  int32_t first = -1;      // first frame of this file to use, counted from 1 (-1: from the start)
  int32_t last = -1;       // last one (-1: to the end)
};

struct InputSequence {
  enum class Kind { kFile, kSeries, kList } kind = Kind::kFile;
  std::string resolvedName;          // native path of the file, pattern or list
  std::vector<InputEntry> entries;
  std::string soundFile;             // a list's sound line, native path
};

constexpr size_t kMaxSeriesFiles = 100000;

// Expands `name`. False with `error` (naming the offending file or line, and
// every list on the way to it). Expansion stops as soon as the input names
// more than kMaxFrames files (every file holds at least one frame), or its
// lists hold too many lines or open too many lists, so no list, however small
// or nested, can ask for unbounded memory or time.
bool ExpandInput(const std::string& name, InputSequence& out, std::string& error);

// True when the name looks like a sound file by its extension.
bool IsSoundFileName(const std::string& name);

// Parses "/S#" and "/E#" out of a list line, leaving the file name.
void TakeLineSwitches(std::string& line, int32_t& first, int32_t& last);

}  // namespace qel::input
