#pragma once
// The words of a multimedia command string ("play music from 0 to 500 wait"):
// the command, the device (a name, an alias or a file name) and the words
// that follow, as scripts wrote them for the system's command interpreter.
//
// Words are separated by blanks (any run of bytes up to 32); a word in
// double quotes keeps its blanks ("C:\My Music\theme.mid"), and a doubled
// quote inside stands for one. Keywords are matched without regard to ASCII
// letter case; names keep the case they were written in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_status.h"

namespace zanth {

struct MciCommand {
  std::string verb;                // lower-case
  std::string device;              // as written, quotes removed; may be empty
  std::vector<std::string> words;  // the words after the device, quotes removed
};

// Splits `text` into its words; a failure, with the reason as our own text
// (without the "Error: " prefix), for an empty string or an unclosed quote.
platform::ReadResult<MciCommand> ParseMciCommand(std::string_view text);

// Reads the words after the device in order.
class MciWords {
 public:
  explicit MciWords(const std::vector<std::string>& words) : words_(words) {}

  bool AtEnd() const { return next_ >= words_.size(); }
  // The next word, or "" at the end; Peek does not take it.
  const std::string& Peek() const;
  std::string Take();
  // The words not taken yet, joined by single blanks.
  std::string Rest() const;
  // Takes the keywords (compared without case) when they come next, all of them.
  bool TakeKeywords(std::initializer_list<std::string_view> keywords);

 private:
  const std::vector<std::string>& words_;
  size_t next_ = 0;
};

// ASCII lower case.
std::string MciLower(std::string_view text);
bool MciSameWord(std::string_view a, std::string_view b);

}  // namespace zanth
