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
  // With what start-up found wrong with config.json, written into the log
  // right after the welcome line.
  App(Ui& ui, AppPaths paths, StartupConfig loaded, AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Start-up, in this order.
  AddressOutcome resolve_host_address(bool interactive);
  void write_startup_lines(AddressOutcome outcome);
  // The start-up warning about config.json, if any and not yet written. For
  // a start that ends before write_startup_lines (no address).
  void write_config_warning();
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

  // List files. Each takes the rel_name of the row it acts on and does
  // nothing when the list view has no local row of that name.
  void copy_local_address(const std::string& rel_name);
  void delete_list_file(const std::string& rel_name);
  void edit_list_file(const std::string& rel_name);
  void rename_list_file(const std::string& rel_name);
  void duplicate_list_file(const std::string& rel_name);
  // Files dropped on the window, in the order the system delivered them.
  void import_dropped(const std::vector<std::filesystem::path>& paths);

  // Sites. Each takes the name of the row it acts on and does nothing when
  // the site view has no row of that name.
  void new_site();
  void set_site_port_command(const std::string& name);
  void toggle_site(const std::string& name);
  void delete_site_command(const std::string& name);
  void open_site_folder(const std::string& name);
  void copy_site_address(const std::string& name);

  // Services.
  [[nodiscard]] Status start_site(const std::string& name, std::uint16_t port);
  void stop_site(const std::string& name);
  void stop_all_services(bool write_log);

  // Views.
  void refresh_list_view();
  void refresh_site_view();
  void set_service_state(bool listening);

  // Cloud: the status label, the login button, the shared workers.
  bool logged_in() const;
  void set_cloud_status(CloudStatus status);
  void update_login_controls();
  void start_sync_all();
  void start_sync_one(const std::string& rel_name);
  void start_delete_cloud_copy(const std::string& rel_name);

  // The cloud session.
  void on_login_button();
  void apply_login(const LoginSucceeded& event);
  void apply_login_failure(const std::string& message);
  void logout();
  void expire_session();

  // Cloud commands of the list view. A local row is named by its rel_name, a
  // cloud-only row by its RemoteListItem; both are taken by value, since a
  // tick inside a dialog may rebuild the row cache they came from.
  void copy_cloud_address(std::string rel_name);
  void copy_cloud_address(RemoteListItem item);
  void download_cloud_list(RemoteListItem item);
  void delete_cloud_list(RemoteListItem item);

  // Thread-safe: a warning from any thread, shown on the next tick.
  ServiceEventSender log_sender() const { return state_.service_events.sender(); }

  ActivityLog& log() { return log_; }
  const AppState& state() const { return state_; }

 private:
  void apply_service_event(ServiceEvent& event, bool& visited);
  void apply_started(const ServiceStarted& event);
  void apply_stopped(const ServiceStopped& event);
  void apply_visit(const ServiceVisit& event);
  void apply_cloud_event(CloudEvent& event);
  void apply_cloud_result(const CloudBusy& event);
  void apply_cloud_result(const LoginSucceeded& event);
  void apply_cloud_result(const LoginFailed& event);
  void apply_cloud_result(const SyncFinished& event);
  void apply_cloud_result(const FileSynced& event);
  void apply_cloud_result(const CloudDeleted& event);
  void apply_cloud_result(const Downloaded& event);
  void report_worker_start(const Status& started);
  // Logged out, locally: session fields, cached cloud lists and quota gone.
  void end_session();

  Ui& ui_;
  AppOptions options_;
  std::optional<std::string> config_warning_;
  AppState state_;
  ActivityLog log_;
};

}  // namespace qlws
