/*
 * Derives all names of a directory's service from its path, so that install, start and the other
 * commands reach the same service without storing its name. The name comes first, since both
 * account fields are built from it.
 */
#include "main/console/win32/service_identity.hpp"

#include "common/paths.hpp"
#include "common/product.hpp"
#include "platform/win32/directory_key.hpp"
#include "platform/win32/security_ids.hpp"

namespace qlws {

ServiceIdentity service_identity(const std::filesystem::path& program_dir) {
  ServiceIdentity identity;
  identity.name = "QuorloListWebServer_" + directory_key(program_dir).substr(0, 8);
  identity.display_name = std::string(kProductTitle) + "（" + path_to_utf8(program_dir) + "）";
  identity.account = "NT SERVICE\\" + identity.name;
  identity.account_sid = service_account_sid(identity.name);
  return identity;
}

}  // namespace qlws
