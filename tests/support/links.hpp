// Makes symbolic links and junctions for tests of code that must not follow
// them. What each system can make differs (Wine 8 makes none of the Windows
// kinds), so a test asks and skips with the reason it is given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qlws::test {

enum class LinkKind {
  FileSymlink,
  DirectorySymlink,
  Junction,
  // A symbolic link of the host made under Wine through /bin/ln; Wine lists it
  // as a directory reparse point with tag 0.
  WineHostDirectoryLink,
};

// The kinds worth trying on this system.
std::vector<LinkKind> link_kinds();
std::string link_kind_name(LinkKind kind);
bool links_to_directory(LinkKind kind);

// Makes `link` point at `target`. Returns an empty text on success, otherwise
// why this system cannot make such a link.
std::string make_link(LinkKind kind, const std::filesystem::path& target, const std::filesystem::path& link);

// Removes a WineHostDirectoryLink, which Wine itself cannot remove as a link
// (it acts on the target). Does nothing elsewhere.
void remove_host_link(const std::filesystem::path& link);

// True when running under Wine.
bool running_under_wine();

}  // namespace qlws::test
