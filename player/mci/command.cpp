/*
 * Splits a command string into words and gives the command handlers a cursor over them.
 * ParseMciCommand walks the text once. It skips blanks and collects plain or quoted words, then
 * takes the first word as the lower-cased verb and the second as the device, and keeps the rest.
 * MciWords then reads those remaining words in order, and TakeKeywords moves on only when a whole
 * keyword sequence matches. MciLower and MciSameWord fold only ASCII A to Z, so every other byte
 * must match exactly.
 */
#include "player/mci/command.h"

namespace zanth {
namespace {

// A blank as the interpreter sees one: any byte whose signed value is at most 32.
bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

}  // namespace

std::string MciLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool MciSameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

platform::ReadResult<MciCommand> ParseMciCommand(std::string_view text) {
  MciCommand command;
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          // Two quotes in a row inside a quoted word give one quote and the word goes on, so the
          // text "a""b" yields a"b.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        word += text[i++];
      }
      // Reaching the end of the text inside quotes fails the whole command rather than keeping a
      // partial word.
      if (!closed) return platform::ReadStatus::Corrupt("The command string has a quote that is not closed.");
    } else {
      while (i < text.size() && !IsBlank(text[i])) word += text[i++];
    }
    words.push_back(std::move(word));
  }
  // Text made only of blanks also ends here, since no word was pushed.
  if (words.empty()) return platform::ReadStatus::Truncated("The command string is empty.");
  command.verb = MciLower(words[0]);
  if (words.size() > 1) command.device = words[1];
  if (words.size() > 2) command.words.assign(words.begin() + 2, words.end());
  return command;
}

const std::string& MciWords::Peek() const {
  // Peek returns a reference, so at the end it needs a string that outlives the call; a static
  // empty one serves.
  static const std::string kNone;
  return AtEnd() ? kNone : words_[next_];
}

std::string MciWords::Take() { return AtEnd() ? std::string() : words_[next_++]; }

std::string MciWords::Rest() const {
  std::string rest;
  for (size_t i = next_; i < words_.size(); ++i) rest += (i > next_ ? " " : "") + words_[i];
  return rest;
}

bool MciWords::TakeKeywords(std::initializer_list<std::string_view> keywords) {
  // Matching runs on a copy of the cursor. A partial match such as "to" then "end" against "to
  // start" therefore leaves next_ unchanged, and the caller can try another sequence.
  size_t at = next_;
  for (std::string_view k : keywords) {
    if (at >= words_.size() || !MciSameWord(words_[at], k)) return false;
    ++at;
  }
  next_ = at;
  return true;
}

}  // namespace zanth
