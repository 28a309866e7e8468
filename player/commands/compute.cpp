// Arithmetic, one operation per command, on signed 32-bit numbers that wrap,
// and the random numbers.

#include <cstdint>
#include <string>

#include "player/commands/commands.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/random.h"
#include "player/text.h"

namespace zanth {
namespace {

constexpr const char* kComputeError = "  Error in compute command:\r\n    ";
constexpr const char* kUnknownOperator = "  Unknown operator in command:\r\n    ";

// Applies a COMPUTE operator. Sums, differences and products wrap modulo
// 2^32. Division truncates toward zero and a remainder takes the sign of a;
// both give 0 for b = 0. -2147483648 / -1 wraps to -2147483648 like a
// negation does, and its remainder is 0. Returns false for an unknown operator.
bool Apply(char op, int32_t a, int32_t b, int32_t& result) {
  const uint32_t ua = static_cast<uint32_t>(a);
  const uint32_t ub = static_cast<uint32_t>(b);
  switch (op) {
    case '+': result = static_cast<int32_t>(ua + ub); return true;
    case '-': result = static_cast<int32_t>(ua - ub); return true;
    case '*': result = static_cast<int32_t>(ua * ub); return true;
    case '&': result = static_cast<int32_t>(ua & ub); return true;
    case '|': result = static_cast<int32_t>(ua | ub); return true;
    case '^': result = static_cast<int32_t>(ua ^ ub); return true;
    case '/':
      if (b == 0) result = 0;
      else if (b == -1) result = static_cast<int32_t>(0u - ua);
      else result = a / b;
      return true;
    case '%':
      result = (b == 0 || b == -1) ? 0 : a % b;
      return true;
    default:
      return false;
  }
}

// Rounds the square root to the nearest integer. The root r = floor(sqrt(a))
// is found exactly; a lies nearer to (r + 1)^2 than to r^2 exactly when
// a - r^2 > r, since (r + 1/2)^2 = r^2 + r + 1/4. Negative numbers give 0.
int32_t RoundedSquareRoot(int32_t a) {
  if (a <= 0) return 0;
  const uint64_t value = static_cast<uint64_t>(a);
  uint64_t low = 0, high = 46341;  // 46341^2 > 2^31 - 1
  while (low < high) {             // largest r with r * r <= value
    const uint64_t mid = (low + high + 1) / 2;
    if (mid * mid <= value) low = mid;
    else high = mid - 1;
  }
  return static_cast<int32_t>(value - low * low > low ? low + 1 : low);
}

}  // namespace

void Cmd_COMPUTE() {
  const std::string variable = NeedVariable();

  std::string text;
  ParamKind kind = NextParam(text, 1);
  if (text == "=") {
    kind = NextParam(text, 1);
    if (kind != PARAM_NUMBER) ScriptErrorLine(kNeedNumber);
  } else if (kind != PARAM_NUMBER) {
    ScriptErrorLine(kComputeError);
  }
  const int32_t a = TextToNumber(text);

  std::string op;
  if (NextParam(op, 1) == PARAM_NONE) ScriptErrorLine(kNeedParameter);

  int32_t b;
  if (op.size() > 1 && op[0] == '-') {
    // The reader took "-5" as one number, or a variable's value such as "-7"
    // stood in the operator position: the operator is "-" and b follows it.
    b = TextToNumber(std::string_view(op).substr(1));
    op.resize(1);
  } else {
    std::string right;
    if (NextParam(right, 1) != PARAM_NUMBER) ScriptErrorLine(kNeedNumber);
    b = TextToNumber(right);
  }

  int32_t result = 0;
  if (op.empty() || !Apply(op[0], a, b, result)) ScriptErrorLine(kUnknownOperator);
  StoreNumber(variable, result);
}

void Cmd_COMPUTEABS() {
  const std::string variable = NeedVariable();
  const int32_t a = NeedNumber();
  // -2147483648 has no positive counterpart and stays as it is.
  const uint32_t magnitude = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  StoreNumber(variable, static_cast<int32_t>(magnitude));
}

void Cmd_COMPUTESQRT() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, RoundedSquareRoot(NeedNumber()));
}

void Cmd_RANDOM() {
  const std::string variable = NeedVariable();
  StoreNumber(variable, RandomUpTo(NeedNumber()));
}

void Cmd_RANDOMIZE() { RandomSeed(static_cast<uint32_t>(NeedNumber())); }

}  // namespace zanth
