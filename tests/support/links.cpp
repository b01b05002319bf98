/*
 * Holds the link helpers that need no system calls: names for test output and whether a kind
 * points at a directory, which is all but FileSymlink.
 */
#include "support/links.hpp"

namespace qlws::test {

std::string link_kind_name(LinkKind kind) {
  switch (kind) {
    case LinkKind::FileSymlink: return "FileSymlink";
    case LinkKind::DirectorySymlink: return "DirectorySymlink";
    case LinkKind::Junction: return "Junction";
    case LinkKind::WineHostDirectoryLink: return "WineHostDirectoryLink";
  }
  return "?";
}

bool links_to_directory(LinkKind kind) { return kind != LinkKind::FileSymlink; }

}  // namespace qlws::test
