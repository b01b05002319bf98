// Account SIDs as the service manager derives them: the virtual account of a
// service is known before the service exists (the grant at install needs it).
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/security_ids.hpp"

namespace qlws {
namespace {

TEST(SecurityIds, AServicesVirtualAccountIsDerivedFromItsName) {
  // Windows' own TrustedInstaller service, whose SID Windows documents.
  EXPECT_EQ(service_account_sid("TrustedInstaller"), "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
  // Case does not matter, as for service names.
  EXPECT_EQ(service_account_sid("trustedinstaller"), service_account_sid("TrustedInstaller"));
  EXPECT_NE(service_account_sid("QuorloListWebServer_0123abcd"), service_account_sid("QuorloListWebServer_0123abce"));
}

TEST(SecurityIds, ThisProcessUser) {
  auto own = process_user_sid();
  ASSERT_TRUE(own) << own.error();
  EXPECT_TRUE(own->starts_with("S-1-5-")) << *own;
  auto of_self = user_sid_of_process(GetCurrentProcessId());
  ASSERT_TRUE(of_self) << of_self.error();
  EXPECT_EQ(*of_self, *own);
}

}  // namespace
}  // namespace qlws
