/*
 * Turns a script's text into timed input events. ParseEventScript cuts the text into lines, trims
 * them and skips blank and '#' lines, and ParseLine reads each remaining line with the word,
 * number and key helpers above it. A line that fails adds one "line N: reason" entry instead of an
 * event. The events kept are then stable-sorted by time, so events of equal time stay in file
 * order.
 */
#include "platform/scripted_events.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>

#include "platform/events.h"

namespace platform {
namespace {

// Splits on spaces and tabs only; a run of them gives no empty word, so "10  key  A" yields three
// words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Takes a word only when from_chars consumes all of it and the value lies in [lo, hi]: "12ms" and
// a leading '+' fail, and a time of "-5" fails the range; out is untouched on failure.
bool ParseInt(std::string_view word, int64_t lo, int64_t hi, int64_t& out) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Only s is lower-cased, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "shift+ctrl+F5" -> key and modifiers; false for an unknown key.
bool ParseKey(std::string_view word, ScriptedEvent& e) {
  // Strips modifier prefixes in any order, repeats included; each needs something after it, so
  // "shift+" alone stays whole and is looked up as a key name. "shift+ctrl+F5" sets kModShift and
  // kModCtrl and leaves "F5".
  for (;;) {
    if (StartsWithNoCase(word, "shift+") && word.size() > 6) {
      e.modifiers |= kModShift;
      word.remove_prefix(6);
    } else if (StartsWithNoCase(word, "ctrl+") && word.size() > 5) {
      e.modifiers |= kModCtrl;
      word.remove_prefix(5);
    } else if (StartsWithNoCase(word, "alt+") && word.size() > 4) {
      e.modifiers |= kModAlt;
      word.remove_prefix(4);
    } else {
      break;
    }
  }
  const std::string name(word);
  e.sdlKey = SDL_GetKeyFromName(name.c_str());
  if (e.sdlKey == SDLK_UNKNOWN) return false;
  e.virtualKey = VirtualKeyOfName(name.c_str());
  return true;
}

// Parses one line; an empty string on success, else the reason.
std::string ParseLine(std::string_view line, ScriptedEvent& e) {
  // The caller passes only non-empty trimmed lines, so w has at least one word.
  const std::vector<std::string_view> w = Words(line);
  int64_t v = 0;
  if (!ParseInt(w[0], 0, UINT32_MAX, v)) return "bad time '" + std::string(w[0]) + "'";
  e.atMs = uint32_t(v);
  if (w.size() < 2) return "no event";
  const std::string_view name = w[1];
  if (name == "key") {
    e.kind = ScriptedEvent::Kind::kKey;
    if (w.size() != 3) return "key needs one key name";
    if (!ParseKey(w[2], e)) return "unknown key '" + std::string(w[2]) + "'";
    return {};
  }
  if (name == "text") {
    e.kind = ScriptedEvent::Kind::kText;
    // The first "text" is the event word, since the time before it is digits. The characters start
    // one blank after it, so "130 text Hello" gives "Hello"; a second blank would become part of
    // the text.
    const size_t at = line.find("text") + 4;
    if (at >= line.size()) return "text needs characters";
    e.text = std::string(line.substr(at + 1));
    return e.text.empty() ? "text needs characters" : std::string();
  }
  if (name == "box") {
    e.kind = ScriptedEvent::Kind::kBox;
    if (w.size() != 3) return "box needs one button";
    // Lower-cases the button, so "OK" matches "ok".
    for (char c : w[2]) e.text += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (e.text != "ok" && e.text != "cancel" && e.text != "yes" && e.text != "no")
      return "unknown button '" + std::string(w[2]) + "'";
    return {};
  }
  if (name == "close") {
    e.kind = ScriptedEvent::Kind::kClose;
    return w.size() == 2 ? std::string() : "close takes nothing";
  }
  if (name == "move" || name == "down" || name == "up" || name == "click") {
    e.kind = name == "move" ? ScriptedEvent::Kind::kMove
             : name == "down" ? ScriptedEvent::Kind::kDown
             : name == "up"   ? ScriptedEvent::Kind::kUp
                              : ScriptedEvent::Kind::kClick;
    // A move takes time, word, x and y; down, up and click may add a fifth word for the button,
    // which otherwise stays left (1).
    const size_t most = e.kind == ScriptedEvent::Kind::kMove ? 4 : 5;
    if (w.size() < 4 || w.size() > most) return std::string(name) + " needs x and y";
    int64_t x = 0, y = 0;
    if (!ParseInt(w[2], -32768, 32767, x) || !ParseInt(w[3], -32768, 32767, y)) return "bad position";
    e.x = int32_t(x);
    e.y = int32_t(y);
    if (w.size() == 5) {
      if (w[4] == "left") e.button = 1;
      else if (w[4] == "right") e.button = 2;
      else return "unknown button '" + std::string(w[4]) + "'";
    }
    return {};
  }
  return "unknown event '" + std::string(name) + "'";
}

}  // namespace

EventScript ParseEventScript(std::string_view text) {
  EventScript script;
  size_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; then all the rest is consumed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before any skipping, so the numbers in errors match the file's lines, blank and
    // comment lines included.
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    ScriptedEvent e;
    std::string error = ParseLine(line, e);
    if (error.empty()) script.events.push_back(std::move(e));
    else script.errors.push_back("line " + std::to_string(lineNumber) + ": " + error);
  }
  std::stable_sort(script.events.begin(), script.events.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.atMs < b.atMs; });
  return script;
}

}  // namespace platform
