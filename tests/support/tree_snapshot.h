#pragma once
// A description of everything below a folder, for tests that must show that
// nothing there changed: each entry's relative path with its kind, mode,
// size, modification time, and its contents (files) or target (links).
// Links are recorded, never followed. Two snapshots are equal exactly when
// no entry was added, removed, renamed, rewritten or changed in mode.
//
//   const auto before = zthtest::SnapshotTree(home, home + "/.local/share/zanth");
//   ...
//   EXPECT_EQ(zthtest::SnapshotTree(home, home + "/.local/share/zanth"), before);

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace zthtest {

using TreeSnapshot = std::map<std::string, std::string>;

// `skip`: a folder below `root` left out with all it holds ("" for none).
inline TreeSnapshot SnapshotTree(const std::string& root, const std::string& skip = "") {
  namespace fs = std::filesystem;
  TreeSnapshot snapshot;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (!skip.empty() && (path == skip || path.rfind(skip + "/", 0) == 0)) {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string text = "mode " + std::to_string(st.st_mode) + " size " + std::to_string(st.st_size);
    if (!S_ISDIR(st.st_mode))
      text += " mtime " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) {
      text += " -> " + fs::read_symlink(it->path(), ec).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      text += " contents " + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    snapshot[path.substr(root.size())] = std::move(text);
  }
  return snapshot;
}

}  // namespace zthtest
