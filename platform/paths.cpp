/*
 * Maps Windows-style script names onto native paths. NormalizePath turns backslashes into "/" and
 * a drive prefix into DriveRoot's folder. When that result does not exist, MapPath walks its
 * components and swaps each missing one for a directory entry that FindEntryIgnoringCase matches
 * ignoring case. Once one component has no match, it and all later ones stay as written. Exists
 * uses lstat, so a dangling link counts as existing.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool Exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

std::string DriveRoot(char letter) {
  std::string var = "ZANTH_DRIVE_";
  var += AsciiUpper(letter);
  const char* root = std::getenv(var.c_str());
  // An unset or empty variable maps the drive to the root.
  if (!root || !*root) return "/";
  std::string r(root);
  // The trailing "/" makes the rest of the name land inside the folder: ZANTH_DRIVE_C=/mnt/c and
  // "C:\x" give "/mnt/c/x".
  if (r.back() != '/') r += '/';
  return r;
}

// Finds the entry of `folder` whose name equals `component` ignoring case.
bool FindEntryIgnoringCase(const std::string& folder, std::string_view component, std::string& found) {
  // An empty folder, before the first part of a relative path, means the current one; the deleter
  // closes the directory on every return.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    // The first entry that readdir yields decides when several differ only in case.
    if (EqualsIgnoringCase(e->d_name, component)) {
      found = e->d_name;
      return true;
    }
  }
  return false;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string NormalizePath(std::string_view name) {
  std::string path;
  size_t start = 0;
  const bool hasDrive = name.size() >= 2 && name[1] == ':' &&
                        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  if (hasDrive) {
    path = DriveRoot(name[0]);
    start = 2;
    while (start < name.size() && (name[start] == '\\' || name[start] == '/')) ++start;
  }
  for (size_t i = start; i < name.size(); ++i) path.push_back(name[i] == '\\' ? '/' : name[i]);
  return path;
}

std::string MapPath(std::string_view name) {
  std::string path = NormalizePath(name);
  if (path.empty() || Exists(path)) return path;

  // Walk the components, replacing each by the entry that matches it ignoring case.
  std::vector<std::string_view> parts;
  std::string_view rest(path);
  const bool absolute = !rest.empty() && rest.front() == '/';
  size_t pos = 0;
  // `<=` also records the empty part after a trailing "/"; empty parts are skipped below.
  while (pos <= rest.size()) {
    size_t slash = rest.find('/', pos);
    if (slash == std::string_view::npos) slash = rest.size();
    parts.push_back(rest.substr(pos, slash - pos));
    pos = slash + 1;
  }

  std::string result = absolute ? "/" : "";
  bool matching = true;
  bool first = true;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!first && result.back() != '/') result += '/';
    first = false;
    std::string candidate = result + std::string(part);
    // "." and ".." are never searched. Once a lookup fails, `matching` stays false and later parts
    // are appended as written.
    if (matching && part != "." && part != ".." && !Exists(candidate)) {
      std::string entry;
      if (FindEntryIgnoringCase(result, part, entry)) {
        result += entry;
        continue;
      }
      matching = false;
    }
    result = std::move(candidate);
  }
  // The trailing "/" is dropped with the skipped empty part, so it is put back here.
  if (!path.empty() && path.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

}  // namespace platform
