/*
 * Text-only helpers for absolute "/"-separated paths, with no file system access.
 */
#include "platform/path_text.h"

namespace platform {

bool IsWithinFolder(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  // The prefix must end at a "/" or at the end of `path`, so "/ab" is not within "/a" while "/a"
  // and "/a/b" are.
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A slash at index 0, as in "/a", gives the root rather than an empty string.
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> PathComponents(const std::string& path) {
  std::vector<std::string> parts;
  // Starting at 1 skips the leading "/" of an absolute path.
  size_t pos = 1;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    if (slash > pos) parts.push_back(path.substr(pos, slash - pos));
    pos = slash + 1;
  }
  return parts;
}

}  // namespace platform
