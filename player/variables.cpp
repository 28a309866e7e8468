#include "player/variables.h"

#include "player/debug_file.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"

namespace zanth {
namespace {

// Variables in the order in which they were first set. The byte accounting is
// that of the packed store the scripts were written against: each entry costs
// 0xFF + name + 0xFE + value, and the store holds at most kVariableStoreBytes.
struct Variable {
  std::string name;
  std::string value;
};

struct VariableStore {
  std::vector<Variable> entries;
  size_t bytesInUse = 0;
};

VariableStore& Store() {
  static VariableStore store;
  return store;
}

Variable* Find(const std::string& name) {
  for (Variable& v : Store().entries)
    if (v.name == name) return &v;
  return nullptr;
}

// A value ends at the first 0xFF byte, as in the packed store; names and
// values cannot hold the separator bytes.
std::string_view StorableValue(std::string_view value) {
  size_t cut = value.find('\xFF');
  return cut == std::string_view::npos ? value : value.substr(0, cut);
}

std::string NormalName(std::string name) {
  Trim(name);
  UpperCase(name);
  size_t cut = name.find_first_of("\xFF\xFE");
  if (cut != std::string::npos) name.resize(cut);
  return name;
}

// A variable whose value refers to itself would expand without end: after
// this many replacements substitution stops the script. Separately, a text
// may not grow past the size below (a megabyte, far beyond anything a script
// line can use, yet bounded).
constexpr int kMaxSubstitutions = 1000;
constexpr size_t kMaxSubstitutedBytes = 1u << 20;

}  // namespace

void GetVariable(std::string& out, std::string name) {
  name = NormalName(std::move(name));
  const Variable* v = Find(name);
  out = v ? v->value : std::string();
}

std::string GetVariable(std::string name) {
  std::string out;
  GetVariable(out, std::move(name));
  return out;
}

void SetVariable(std::string name, std::string_view value) {
  name = NormalName(std::move(name));
  value = StorableValue(value);
  if (DebugFileIsOpen()) {
    std::string line = "  ***";
    line += name;
    line += "=\"";
    line += value;
    line += '"';
    DebugWrite(line);
  }
  VariableStore& store = Store();
  Variable* v = Find(name);
  if (!v) {
    if (value.empty()) return;
    const size_t cost = name.size() + 2 + value.size();
    if (store.bytesInUse + cost > kVariableStoreBytes) return;
    store.entries.push_back({name, std::string(value)});
    store.bytesInUse += cost;
    return;
  }
  if (value.empty()) {
    store.bytesInUse -= v->name.size() + 2 + v->value.size();
    store.entries.erase(store.entries.begin() + (v - store.entries.data()));
    return;
  }
  const size_t newUse = store.bytesInUse - v->value.size() + value.size();
  if (newUse > kVariableStoreBytes) return;
  v->value.assign(value);
  store.bytesInUse = newUse;
}

void SubstituteVariables(std::string& text) {
  std::string work = text;
  std::string scan = work;
  int substitutions = 0;
  while (!scan.empty()) {
    // Tokens run to the first blank; quotes do not group them, so a
    // reference never spans a blank.
    TrimLeft(scan);
    std::string rest;
    std::string token = SplitCommandWord(scan, rest);
    scan = std::move(rest);
    Trim(token);
    if (token.size() < 3) continue;
    const size_t first = token.find('%');
    if (first == std::string::npos) continue;
    size_t nameStart = first;
    while (nameStart < token.size() && token[nameStart] == '%') ++nameStart;
    const size_t close = token.find('%', nameStart);
    if (close == std::string::npos) continue;
    const std::string name = token.substr(nameStart, close - nameStart);
    const std::string reference = "%" + name + "%";
    const size_t at = work.find(reference);
    if (at == std::string::npos) continue;
    if (++substitutions > kMaxSubstitutions)
      ScriptErrorLine("  Variable references do not end in command:\r\n    ");
    work.replace(at, reference.size(), GetVariable(name));
    if (work.size() > kMaxSubstitutedBytes)
      ScriptErrorLine("  Text too long after variable references in command:\r\n    ");
    scan = work;
  }
  text = std::move(work);
}

std::vector<std::pair<std::string, std::string>> AllVariables() {
  std::vector<std::pair<std::string, std::string>> all;
  for (const Variable& v : Store().entries) all.emplace_back(v.name, v.value);
  return all;
}

size_t VariableBytesInUse() { return Store().bytesInUse; }

void ResetVariables() {
  Store().entries.clear();
  Store().bytesInUse = 0;
}

}  // namespace zanth
