// The directory's instance lock: the second claim finds the first and reads
// who it is; a record that says nothing useful still refuses; a released
// lock can be taken again.
#include <gtest/gtest.h>

#include "main/app/instance_guard.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

// Both claims come from this one process, so the lock has to refuse a second holder within a
// process as well as between processes.
TEST(InstanceGuard, TheSecondClaimSaysWhoHoldsTheDirectory) {
  test::TempDir dir;
  InstanceClaim first = claim_program_directory(dir.path(), InstanceEdition::Service);
  ASSERT_TRUE(first.lock) << first.error;
  EXPECT_FALSE(first.held_elsewhere);

  const InstanceClaim second = claim_program_directory(dir.path(), InstanceEdition::Window);
  EXPECT_FALSE(second.lock);
  ASSERT_TRUE(second.held_elsewhere);
  ASSERT_TRUE(second.holder.has_value());
  // The record names the edition of the first claim, Service, and not the Window edition that was
  // refused.
  EXPECT_EQ(second.holder->edition, "服务");
  EXPECT_EQ(second.holder->process_id, current_process_id());
  EXPECT_EQ(second.holder->user, current_user_name());
  EXPECT_EQ(running_instance_line(second.holder), "本目录已有实例在运行：服务（进程 " +
                                                      std::to_string(current_process_id()) + "，用户 " +
                                                      current_user_name() + "）。");

  // Releases the lock while the claim object itself lives on, so the lock alone decides whether
  // the directory is free.
  first.lock.reset();
  const InstanceClaim again = claim_program_directory(dir.path(), InstanceEdition::Console);
  EXPECT_TRUE(again.lock);
  EXPECT_FALSE(again.held_elsewhere);
}

TEST(InstanceGuard, RecordsThatSayNothingUsefulNameNoHolder) {
  // The backslash and the Chinese text must survive encoding and decoding unchanged.
  const InstanceHolder holder{"控制台", 42, "DOMAIN\\操作员"};
  EXPECT_EQ(describe_holder(decode_holder(encode_holder(holder))), "控制台（进程 42，用户 DOMAIN\\操作员）");
  // In order: empty, not JSON, process id and user missing, edition of the wrong type, and a
  // negative process id. Each must give no holder instead of a partly filled one.
  for (const std::string_view record : {"", "not json", "{\"edition\":\"服务\"}", "{\"edition\":1,\"pid\":2,\"user\":\"u\"}",
                                        "{\"edition\":\"服务\",\"pid\":-1,\"user\":\"u\"}"}) {
    EXPECT_FALSE(decode_holder(record).has_value()) << record;
  }
  // Without a readable record the refusal still gets a line, which speaks of another instance in
  // general.
  EXPECT_EQ(running_instance_line(std::nullopt), "本目录已有实例在运行：另一个实例。");
}

}  // namespace
}  // namespace qlws
