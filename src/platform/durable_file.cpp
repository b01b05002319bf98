// The part of the file replacement that is the same on every platform.
#include "platform/durable_file.hpp"

#include "common/paths.hpp"

namespace qlws {

std::string temporary_name_prefix(const std::filesystem::path& target) {
  return path_to_utf8(target.filename()) + ".tmp-";
}

}  // namespace qlws
