#include "player/compare_values.h"

#include "player/text.h"

namespace zanth {
namespace {

// Like strcmp on the two texts: the shorter text compares as if it ended in
// a zero byte, so a prefix sorts first.
int CompareTexts(std::string_view a, std::string_view b, bool caseSensitive) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (!caseSensitive) {
      x = static_cast<unsigned char>(UpperChar(static_cast<char>(x)));
      y = static_cast<unsigned char>(UpperChar(static_cast<char>(y)));
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool CompareValues(std::string_view a, std::string_view op, std::string_view b) {
  const bool exact = !op.empty() && op.front() == '@';
  if (exact) op.remove_prefix(1);

  int order;
  if (IsNumberText(a) && IsNumberText(b)) {
    const int32_t x = TextToNumber(a);
    const int32_t y = TextToNumber(b);
    order = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    order = CompareTexts(a, b, exact);
  }

  if (op == "=") return order == 0;
  if (op == ">") return order > 0;
  if (op == "<") return order < 0;
  if (op == ">=") return order >= 0;
  if (op == "<=") return order <= 0;
  if (op == "<>") return order != 0;
  return false;
}

}  // namespace zanth
