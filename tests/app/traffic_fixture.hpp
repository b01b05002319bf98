// An App serving the list file a.txt and the site "home" (ports of this test
// program's own), for the tests of what its traffic leaves behind.
#pragma once

#include "app/app_fixture.hpp"
#include "support/service_ports.hpp"

namespace qlws::test {

class TrafficFixture : public AppFixture {
 protected:
  App& start_serving() {
    AppConfig config;
    config.port = free_service_port();
    config.sites = {{"home", free_service_port({config.port}), PortMode::Manual, true}};
    write_file(dir_ / "列表目录/a.txt", "[a]\n");
    write_file(dir_ / "网页目录/home/index.html", "home");
    App& app = make_app(config);
    EXPECT_TRUE(app.start_list_service().succeeded());
    app.refresh_views();
    return app;
  }
  std::uint16_t list_port() const { return app_->list_port(); }
  std::uint16_t site_port() const { return app_->state().config.sites.at(0).port; }
};

}  // namespace qlws::test
