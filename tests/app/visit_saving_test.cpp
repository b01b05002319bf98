// When the visit counts reach config.json: a busy server counts visits on
// every tick, so counts alone are saved at most once per interval; whatever
// ends the serving or reads the counts back from the file saves them at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app_fixture.hpp"

namespace qlws::test {
namespace {

class VisitSaving : public AppFixture {
 protected:
  App& make_counting_app() {
    use_test_clock_ = true;
    AppConfig config;
    config.visit_counts["a.txt"] = 5;
    return make_app(config);
  }
  void visit(App& app, const char* path) { app.log_sender().send(ServiceVisit{ServiceId::list(), path}); }
  std::uint64_t stored(const std::string& key) const {
    const auto counts = stored_config().visit_counts;
    return counts.contains(key) ? counts.at(key) : 0;
  }
  // Two visits of a.txt (5 at the start): the first saved at once, the
  // second waiting for the interval.
  App& app_with_an_unsaved_visit() {
    App& app = make_counting_app();
    visit(app, "a.txt");
    app.tick();
    visit(app, "a.txt");
    app.tick();
    EXPECT_EQ(stored("a.txt"), 6u);
    EXPECT_EQ(app.state().config.visit_counts.at("a.txt"), 7u);
    return app;
  }
};

TEST_F(VisitSaving, CountsAloneAreSavedOncePerInterval) {
  App& app = make_counting_app();
  visit(app, "a.txt");
  app.tick();
  EXPECT_EQ(stored("a.txt"), 6u);  // the first since the start goes at once

  visit(app, "a.txt");
  app.tick();
  test_now_ += kVisitSaveInterval - std::chrono::milliseconds(1);
  visit(app, "b.txt");
  app.tick();
  EXPECT_EQ(stored("a.txt"), 6u);
  EXPECT_EQ(stored("b.txt"), 0u);
  EXPECT_EQ(app.state().config.visit_counts.at("a.txt"), 7u);

  // Once the interval has passed the next tick saves them, visits or not.
  test_now_ += std::chrono::milliseconds(1);
  app.tick();
  EXPECT_EQ(stored("a.txt"), 7u);
  EXPECT_EQ(stored("b.txt"), 1u);
}

TEST_F(VisitSaving, AnOperatorsChangeSavesAtOnceAndTakesTheCountsAlong) {
  autostart_ = AutostartPort{[] { return false; }, [](bool) -> Status { return {}; }};
  App& app = app_with_an_unsaved_visit();
  app.on_autostart_box(true);
  EXPECT_TRUE(stored_config().auto_start_with_windows);
  EXPECT_EQ(stored("a.txt"), 7u);
}

// Counts not yet saved when the serving ends.
TEST_F(VisitSaving, UnsavedCountsAreSavedWhenServingEnds) {
  using End = std::function<void(std::unique_ptr<App>&)>;
  const std::vector<std::pair<const char*, End>> cases = {
      {"exit", [](auto& app) { app->exit_program(); }},
      {"stop button", [](auto& app) { app->on_stop_button(); }},
      {"hand-over to a new copy", [](auto& app) { app->settle_for_hand_over(); }},
      {"App ends without an exit", [](auto& app) { app.reset(); }},
  };
  for (const auto& [name, end] : cases) {
    SCOPED_TRACE(name);
    app_.reset();
    app_with_an_unsaved_visit();
    end(app_);
    EXPECT_EQ(stored("a.txt"), 7u);
  }
}

TEST_F(VisitSaving, TheListViewShowsCountsNotYetSaved) {
  App& app = make_counting_app();
  write_file(list_file("a.txt"), "a");
  visit(app, "a.txt");
  app.tick();
  visit(app, "a.txt");
  app.tick();
  app.refresh_list_view();
  ASSERT_EQ(ui_.list_rows.size(), 1u);
  EXPECT_EQ(ui_.list_rows[0][4], "7");
}

}  // namespace
}  // namespace qlws::test
