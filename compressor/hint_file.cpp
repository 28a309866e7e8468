/*
 * Turns hint lines into per-frame key-frame flags and rate overrides. Each line names a frame
 * range, and its rate word is checked and converted by RateFromHint. Both fields are then written
 * into every frame of the range that lies within the run. Clamped or refused rates add warnings.
 * InitHints must size the arrays first, because ApplyHintLine writes only inside them.
 */
#include "compressor/hint_file.h"

#include <algorithm>
#include <cstdlib>

#include "compressor/rate_control.h"
#include "qelutil/qel_file.h"
#include "qelutil/switches.h"

namespace zanthc {

namespace {

// The value of a decimal word as a 32-bit integer (digits after an optional
// sign; anything else ends it; wraps like the 32-bit arithmetic it feeds).
int32_t WordNumber(const std::string& word) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
  uint32_t value = 0;
  // Unsigned arithmetic wraps instead of overflowing: "4294967297" gives 1, "12x" gives 12 and an
  // empty word gives 0.
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) value = value * 10 + uint32_t(word[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// Values from 0 to 100 are threshold steps, which ChooseThreshold looks up in kErrorThresholds,
// and values from 1000 up are bytes per second; both pass unchanged.
bool RateFromHint(int32_t value, const HintContext& c, int32_t* rate) {
  if (value >= 1000 || (value >= 0 && value <= 100)) {
    *rate = value;
    return true;
  }
  // ChooseThreshold turns these into (-400 - value) percent of the frame's original size per
  // second, so -450 means 50 percent; that needs a duration.
  if (value >= -600 && value <= -401) {
    if (c.duration10us == 0) return false;
    *rate = value;
    return true;
  }
  if (value >= -200 && value <= -1) {
    const int32_t converted = SizePercentToRate(value, c.originalSize, c.readerFrames, c.duration10us);
    if (converted <= 0) return false;
    *rate = converted < 1000 ? 1000 : converted;
    return true;
  }
  return false;
}

}  // namespace

// A count of zero or below leaves both arrays empty. Otherwise frame 0 starts as a key frame and
// every frame starts with no override (-1).
void InitHints(FrameHints& hints, int32_t frameCount) {
  const size_t n = frameCount > 0 ? static_cast<size_t>(frameCount) : 0;
  hints.keyFrame.assign(n, 0);
  hints.rateOverride.assign(n, -1);
  if (n) hints.keyFrame[0] = 1;
}

void ApplyHintLine(std::string line, const HintContext& c, FrameHints& hints, std::vector<std::string>* warnings) {
  const std::string first = qel::GetAndRemoveFirst(line);
  // A line with fewer than two words is ignored.
  if (first.empty() || qel::Trim(line).empty()) return;
  int32_t start = WordNumber(first);
  int32_t end = WordNumber(qel::GetAndRemoveFirst(line));
  // A range may be given backwards: "10 5" means 5 to 10. The comparison is unsigned, so a
  // negative number counts as larger than any positive one.
  if (static_cast<uint32_t>(start) > static_cast<uint32_t>(end)) std::swap(start, end);
  const int64_t firstNumber = c.firstFrameNumber;
  const int64_t lastNumber = firstNumber + c.frameCount - 1;
  // Only the start has to lie in the run. An end past the last frame is cut to it: with 100 frames
  // from 1, "90 200" covers 90 to 100, a count of 11.
  if (start < firstNumber || start > lastNumber) return;
  const int64_t count = std::min<int64_t>(end, lastNumber) - start + 1;
  if (count <= 0) return;

  const std::string rateWord = qel::GetAndRemoveFirst(line);
  const std::string keyWord = qel::GetAndRemoveFirst(line);
  bool haveRate = !rateWord.empty() && rateWord != "*";
  int32_t rate = -1;
  int32_t value = haveRate ? WordNumber(rateWord) : 0;
  // The rate is clamped before it is checked, so an oversized byte rate is used at the maximum,
  // with a warning, rather than refused.
  if (value > kMaxBytesPerSecond) {
    value = static_cast<int32_t>(kMaxBytesPerSecond);
    if (warnings)
      warnings->push_back("Hint for frames " + std::to_string(start) + " to " + std::to_string(start + count - 1) +
                          ": the data rate " + rateWord + " is above the largest, " + std::to_string(value) +
                          ", which is used instead.");
  }
  if (haveRate && !RateFromHint(value, c, &rate)) {
    haveRate = false;
    if (warnings)
      warnings->push_back("Hint for frames " + std::to_string(start) + " to " + std::to_string(start + count - 1) +
                          ": the data rate " + rateWord + " is not a rate setting and is ignored.");
  }
  const bool haveKey = !keyWord.empty() && keyWord != "*";
  // Any number is stored truncated to a byte; "0" clears the flag, frame 0's included.
  const uint8_t key = static_cast<uint8_t>(WordNumber(keyWord));
  const size_t from = static_cast<size_t>(start - firstNumber);
  // The bound on the array size also covers arrays set up for fewer frames than the context gives.
  for (size_t f = from; f < from + static_cast<size_t>(count) && f < hints.keyFrame.size(); ++f) {
    if (haveRate) hints.rateOverride[f] = rate;
    if (haveKey) hints.keyFrame[f] = key;
  }
}

void ApplyHintText(std::string_view text, const HintContext& context, FrameHints& hints,
                   std::vector<std::string>* warnings) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    // A CR is dropped only when an LF follows it; a CR at the end of an unterminated last line is
    // kept.
    if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kHintLineMax) line.resize(kHintLineMax);
    ApplyHintLine(std::move(line), context, hints, warnings);
    // After a final LF, pos equals the size, so no empty last line is applied.
    pos = end + 1;
  }
}

bool ReadHintFile(const std::string& name, const HintContext& context, FrameHints& hints,
                  std::vector<std::string>* warnings) {
  qel::QelFilePtr file(qel::QelFileOpen(4096, name, qel::kQelFileRead));
  if (!file) return false;
  std::string line;
  // Lines are read with the same limit that ApplyHintText cuts to.
  while (!qel::QelFileAtEnd(file.get()) && qel::QelFileGetLine(file.get(), line, kHintLineMax))
    ApplyHintLine(line, context, hints, warnings);
  return true;
}

}  // namespace zanthc
