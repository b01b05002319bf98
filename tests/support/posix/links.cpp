/*
 * The POSIX side of the link helpers: only the two symbolic link kinds can be made, and the Wine
 * functions have nothing to do.
 */
#include "support/links.hpp"

#include <system_error>

namespace qlws::test {

std::vector<LinkKind> link_kinds() { return {LinkKind::FileSymlink, LinkKind::DirectorySymlink}; }

bool running_under_wine() { return false; }

void remove_host_link(const std::filesystem::path&) {}

// The error_code overloads turn a failure, such as a link path that already exists, into the
// returned text instead of an exception.
std::string make_link(LinkKind kind, const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  switch (kind) {
    case LinkKind::FileSymlink: std::filesystem::create_symlink(target, link, ec); break;
    case LinkKind::DirectorySymlink: std::filesystem::create_directory_symlink(target, link, ec); break;
    default: return "Linux has no " + link_kind_name(kind);
  }
  return ec ? "symlink: " + ec.message() : "";
}

}  // namespace qlws::test
