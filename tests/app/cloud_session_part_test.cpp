// The cloud session part alone: the status label, the one run of
// sync_all at a time, and the jobs still open.
#include <gtest/gtest.h>

#include "main/app/cloud/cloud_session.hpp"

namespace qlws {
namespace {

TEST(CloudSessionPart, TheLabelShowsTheQuotaOnceKnownExceptWhenIdle) {
  CloudSession session;
  EXPECT_EQ(session.set_status(CloudStatus::Busy).text, "云端同步中");
  session.set_quota({3, 20});
  const CloudStatusLabel done = session.set_status(CloudStatus::Succeeded);
  EXPECT_EQ(done.text, "云端同步成功 · 已用 3/20");
  EXPECT_EQ(done.colour, (Rgb{0, 140, 0}));
  EXPECT_EQ(session.set_status(CloudStatus::Idle).text, "登录后可用云端");
  session.forget_quota();
  EXPECT_EQ(session.set_status(CloudStatus::Failed).text, "云端同步失败");
  EXPECT_EQ(session.status(), CloudStatus::Failed);
}

TEST(CloudSessionPart, ARunAskedForWhileOneRunsFollowsItOnce) {
  CloudSession session;
  ASSERT_TRUE(session.ask_sync_all());
  session.sync_all_started(true);
  EXPECT_FALSE(session.ask_sync_all());
  EXPECT_FALSE(session.ask_sync_all());
  EXPECT_TRUE(session.sync_all_ended());  // the two asks make one more run
  EXPECT_FALSE(session.sync_all_running());
  EXPECT_TRUE(session.ask_sync_all());
  session.sync_all_started(false);  // no thread could be made: nothing runs
  EXPECT_TRUE(session.ask_sync_all());
}

TEST(CloudSessionPart, CountsJobsOpenAndFailed) {
  CloudSession session;
  session.job_started();
  session.job_started();
  session.job_ended(true);
  EXPECT_TRUE(session.job_open());
  session.job_ended(false);
  session.job_ended(false);  // a result of no job of ours
  EXPECT_FALSE(session.job_open());
  EXPECT_EQ(session.job_failures(), 1u);
  const SessionId first = session.id();
  session.begin_new();
  EXPECT_NE(session.id(), first);
}

}  // namespace
}  // namespace qlws
