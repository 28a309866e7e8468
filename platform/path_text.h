#pragma once
// Absolute native paths ("/a/b") taken apart and put together by text alone:
// no file is asked about, no link resolved.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when `path` is `folder` or lies below it ("/" holds every path).
bool IsWithinFolder(const std::string& path, const std::string& folder);

// `folder` + "/" + `name`, with no doubled "/" after a folder that ends in one.
std::string JoinPath(const std::string& folder, std::string_view name);

// The folder that holds `path` ("/" for "/a" and for "/"), and the last
// component of `path`.
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);

// The components of an absolute path, empty ones (from "//") left out.
std::vector<std::string> PathComponents(const std::string& path);

}  // namespace platform
