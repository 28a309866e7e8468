// Started by the EXECUTE and PRINTBEGIN tests.
//   exec_helper <output> <args...>   writes each argument and "\n" to <output>
//   lp (a link to this program)      copies standard input to $ZANTH_TEST_LP_OUT
// The output appears at once, complete (written aside, then renamed), so the
// tests can poll for it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int WriteAtomically(const std::string& path, const std::string& text) {
  const std::string aside = path + ".part";
  FILE* f = std::fopen(aside.c_str(), "wb");
  if (!f) return 1;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return std::rename(aside.c_str(), path.c_str()) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* base = std::strrchr(argv[0], '/');
  base = base ? base + 1 : argv[0];
  if (std::strcmp(base, "lp") == 0) {
    const char* out = std::getenv("ZANTH_TEST_LP_OUT");
    if (!out) return 1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
    return WriteAtomically(out, text);
  }
  if (argc < 2) return 1;
  std::string text;
  for (int i = 2; i < argc; ++i) {
    text += argv[i];
    text += '\n';
  }
  return WriteAtomically(argv[1], text);
}
