#include "platform/real_path.hpp"

namespace qlws {

std::optional<std::filesystem::path> real_directory_path(const std::filesystem::path&) { return std::nullopt; }

}  // namespace qlws
