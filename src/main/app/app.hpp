// App: the application core. It owns AppState on the UI thread, runs every
// command of the front ends, drains the worker queues on tick() and keeps the
// view models in step. Front ends only map their input to these methods and
// render what the Ui port is told.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "main/app/app_state.hpp"
#include "main/app/ui.hpp"
#include "main/log/activity_log.hpp"

namespace qlws {

struct AppOptions {
  // Asks the public address services; empty when none answered usefully.
  std::function<std::optional<std::string>()> discover_address;
};

enum class AddressOutcome {
  Discovered,   // a public address service answered
  Typed,        // the operator's address (typed now, or server_ip without a terminal)
  Cancelled,    // the operator cancelled the address dialog: exit quietly
  Unavailable,  // no address and nobody to ask
};

class App {
 public:
  App(Ui& ui, AppPaths paths, AppConfig config, AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Start-up, in this order.
  AddressOutcome resolve_host_address(bool interactive);
  void write_startup_lines(AddressOutcome outcome);
  void start_list_service();
  void refresh_views();

  // Every 300 ms: applies what the workers sent.
  void tick();

  // Commands of the main window.
  void on_start_button(std::string_view port_text);
  void on_stop_button();
  void show_lists();
  void show_sites();
  void exit_program();
  bool exiting() const { return state_.exiting; }

  // Services.
  [[nodiscard]] Status start_site(const std::string& name, std::uint16_t port);
  void stop_site(const std::string& name);
  void stop_all_services(bool write_log);

  // Views.
  void refresh_list_view();
  void refresh_site_view();
  void set_service_state(bool listening);

  ActivityLog& log() { return log_; }
  const AppState& state() const { return state_; }

 private:
  void apply_service_event(ServiceEvent& event, bool& visited);
  void apply_started(const ServiceStarted& event);
  void apply_stopped(const ServiceStopped& event);
  void apply_visit(const ServiceVisit& event);
  void save_config_logged();

  Ui& ui_;
  AppOptions options_;
  AppState state_;
  ActivityLog log_;
};

}  // namespace qlws
