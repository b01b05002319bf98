// App: the application core. It owns AppState on the UI thread, runs every
// command of the front ends, drains the worker queues on tick() and keeps the
// view models in step. Front ends only map their input to these methods and
// render what the Ui port is told.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "cloud/sync/cloud_record_store.hpp"
#include "main/address/address_watch.hpp"
#include "main/app/app_state.hpp"
#include "main/app/commands/outcome.hpp"
#include "main/app/menus.hpp"
#include "main/app/services/running_services.hpp"
#include "main/app/cloud/cloud_session.hpp"
#include "main/app/traffic/traffic_records.hpp"
#include "main/app/ui.hpp"
#include "main/app/visits/visit_ledger.hpp"
#include "main/app/views/list_view.hpp"
#include "main/app/views/site_view.hpp"
#include "main/log/activity_log.hpp"
#include "main/sites/port_allocation.hpp"
#include "main/update/background_update_check.hpp"
#include "main/update/update_info.hpp"

namespace qlws {

// Starting with Windows: the platform's Run-key value behind the check box.
struct AutostartPort {
  std::function<bool()> enabled;           // every failure reads as off
  std::function<Status(bool enable)> set;  // an error text on failure
};

// The window program's crash keep-alive, a watchdog process behind the same
// check box: it follows the box once the Run value did, and is released when
// the exit begins, so that nothing ended on purpose is started again.
struct KeepAlivePort {
  std::function<Status(bool on)> follow;  // an error text when no watchdog could start
  std::function<void()> release;
};

inline constexpr std::chrono::milliseconds kVisitSaveInterval = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds kListRetryInterval = std::chrono::seconds(30);

struct AppOptions {
  // Asks the public address services, on a worker thread (`cancel` ends it
  // early at exit); empty when none answered usefully. By default the
  // services of the settings' address_services.
  std::function<std::optional<std::string>(HttpCancel& cancel)> discover_address;
  // How soon discovery runs again after a run that found nothing, and after
  // one that found the address (to notice a change). On steady_now's clock.
  std::chrono::milliseconds address_retry_interval = kAddressRetryInterval;
  std::chrono::milliseconds address_recheck_interval = kAddressRecheckInterval;
  // Only the window program has it; without it no autostart line is written.
  std::optional<AutostartPort> autostart;
  std::optional<KeepAlivePort> keep_alive;
  // Warnings of the start written right after the welcome line (how the last
  // run ended, when the watchdog left a record of it).
  std::vector<std::string> startup_warnings;
  // The update check on request (tray menu "检查更新"), dialogs owned by the
  // main window.
  std::function<void(DialogPort&)> check_update;
  // The update check at start-up (the window program's): run on a worker
  // thread by start_update_check(); an available update goes to
  // `offer_update` on the tick, with dialogs owned by the main window.
  BackgroundUpdateChecker check_update_at_start;
  std::function<void(DialogPort&, const UpdateInfo&)> offer_update;
  // When only visit counts changed, config.json is written at most this
  // often: a busy server counts visits on every tick, and each save flushes
  // the file to the disk. Any other change saves at once, and so does
  // stopping the services and the exit.
  std::chrono::milliseconds visit_save_interval = kVisitSaveInterval;
  // How soon the list service is tried again when its port could not be
  // bound at start (start_services_unattended).
  std::chrono::milliseconds list_retry_interval = kListRetryInterval;
  // The clock of those intervals and of address discovery's (a test may set
  // its own).
  std::function<std::chrono::steady_clock::time_point()> steady_now = [] {
    return std::chrono::steady_clock::now();
  };
  // Whether a port a site would get can be listened on now (a new site, the
  // operator's port for a site). Tests narrow it to the ports that are theirs.
  PortProbe is_port_free = port_is_free;
  // Lines the activity log keeps. The window shows them in its panel; the
  // console edition writes each line as it comes and keeps only a few.
  std::size_t log_entries = ActivityLog::kMaxEntries;
  // The wall clock of the traffic statistics' reports and of the access
  // log's days, in Unix seconds; empty: the system's.
  std::function<std::int64_t()> unix_now;
};

// How the operator chose to close the main window.
enum class CloseChoice { Exit, ToTray, Cancel };

// What ends the program: the operator's own "退出" in the window (the tray
// menu, the close choice), or anything else (the session's end, the
// hand-over to a new copy, the console's loop).
enum class ExitCause { Operator, Other };

// Where host_address comes from.
enum class AddressSource {
  Provisional,  // nothing known yet: kProvisionalHostAddress
  Stored,       // the settings' server_ip, until discovery answers
  Discovered,   // a public address service answered
  Typed,        // the operator typed it in during this run
};

// The address shown while neither discovery nor the settings give one.
inline constexpr std::string_view kProvisionalHostAddress = "127.0.0.1";

// The state of the services and the address, as a front end reports it.
struct StatusSummary {
  bool listening = false;
  std::uint16_t port = 0;
  std::string host_address;
  AddressSource address_source = AddressSource::Provisional;
  std::size_t sites = 0;
  std::size_t sites_running = 0;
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

  // Start-up, in this order. Until discovery answers, host_address is the
  // settings' server_ip when that is a valid address, else
  // kProvisionalHostAddress; the start-up lines say which.
  void write_startup_lines();
  // The list service and then every enabled site. A failure of the list
  // service is told in a notice (the operator's "启动", the hand-over's
  // restart); the sites start all the same. Failed with the first failure.
  Outcome start_list_service();
  // The same at start-up, with nobody there to answer: a list port that
  // cannot be bound is a warning line, and the list service is tried again
  // every list_retry_interval until it binds or the operator starts or stops
  // the services.
  void start_services_unattended();
  bool list_service_retry_pending() const { return services_.list_retry_at().has_value(); }
  void refresh_views();
  // Once the services are up: public address discovery in the background
  // (again and again, see address_watch.hpp), and the update check when the
  // front end has one. Their outcomes are applied on the tick. When
  // discovery fails and no server_ip is stored, the operator is asked for
  // the address if `can_ask` (the window; a console on a terminal); the
  // program serves on whatever the answer.
  void start_address_discovery(bool can_ask);
  void start_update_check();
  AddressSource address_source() const { return address_.source; }
  // A run of discovery is under way (its outcome not applied yet).
  bool discovering_address() const { return address_watch_ && address_watch_->running(); }

  // Every 300 ms: applies what the workers sent.
  void tick();

  // Commands of the main window.
  Outcome on_start_button(std::string_view port_text);
  Outcome on_stop_button();
  void show_lists();
  void show_sites();
  void on_autostart_box(bool checked);
  // The link label and a click in the log panel at a character position.
  void open_maker_site();
  void open_log_link(std::size_t position);
  bool autostart_enabled() const;
  Outcome check_for_update();

  // The window, the notification area and the exit.
  void show_main_window();
  void hide_to_tray();
  // The close box: true when the window may close (the exit has begun);
  // otherwise asks how to close and acts on the answer.
  bool on_close_requested();
  CloseChoice ask_close_mode();
  // Stops every service and tells the front end to end its loop. True for
  // the call that began the exit, false for every later one. When visit
  // counts could not be saved, the log says so; after the operator's own
  // "退出", a front end whose log goes with it shows it in a notice too.
  bool exit_program(ExitCause cause = ExitCause::Other);
  bool exiting() const { return state_.exiting; }
  // Before another copy of the program takes over (the self-update's
  // hand-over): applies what the services reported, stops every service,
  // waits for the cloud workers as the exit does, then applies and saves what
  // they reported, so that the new copy reads a config.json that holds all
  // of it. The program keeps
  // working should the new copy not start; exit_program() ends it otherwise.
  void settle_for_hand_over();

  // The rows of the two views, by index, as copies (nothing beyond the rows).
  std::optional<ListRow> list_row_at(std::size_t index) const;
  std::optional<std::string> site_at(std::size_t index) const;
  // A double click on a row: a local list file opens in the editor, a site's
  // folder opens; a row that exists only in the cloud does nothing.
  void on_list_double_click(ListRow row);
  void on_site_double_click(std::string name);
  // A command of the table (a popup menu's item, a console command) on what
  // it acts on, captured when the menu opened or found by the console. A
  // target not of the command's kind (a cloud row for a list-file item) does
  // nothing and fails.
  Outcome run_command(CommandId id, const MenuTarget& target);

  // List files. Each takes the rel_name of the row it acts on, by value (a
  // tick inside a dialog may rebuild the rows), and does nothing when the
  // list view has no local row of that name.
  Outcome copy_local_address(std::string rel_name);
  Outcome delete_list_file_command(std::string rel_name);
  Outcome edit_list_file(std::string rel_name);
  Outcome rename_list_file_command(std::string rel_name);
  Outcome duplicate_list_file_command(std::string rel_name);
  // Files dropped on the window, in the order the system delivered them.
  Outcome import_dropped(const std::vector<std::filesystem::path>& paths);

  // Sites. Each takes the name of the row it acts on, by value, and does
  // nothing when the site view has no row of that name.
  Outcome new_site();
  Outcome set_site_port_command(std::string name);
  Outcome toggle_site(std::string name);
  Outcome delete_site_command(std::string name);
  Outcome open_site_folder(std::string name);
  Outcome copy_site_address(std::string name);

  // Services.
  [[nodiscard]] Status start_site(const std::string& name, std::uint16_t port);
  void stop_site(const std::string& name);
  void stop_all_services(bool write_log);
  // The services that run now, and those started again as they were (after a
  // hand-over to a new copy that did not start).
  RunningServices::Running running_services() const { return services_.running(); }
  const RunningServices& services() const { return services_; }
  void restart_services(const RunningServices::Running& running);

  // Questions of the front ends.
  StatusSummary status_summary() const;
  const AppPaths& paths() const { return state_.paths; }
  std::uint16_t list_port() const { return state_.config.port; }
  ViewMode view_mode() const { return state_.view_mode; }
  const std::string& cloud_username() const { return state_.config.cloud_username; }

  // Views.
  void refresh_list_view();
  void refresh_site_view();
  void refresh_current_view();
  void set_service_state(bool listening);

  // Cloud: the status label, the login button, the shared workers.
  bool logged_in() const;
  void set_cloud_status(CloudStatus status);
  void update_login_controls();
  Outcome start_sync_all();
  Outcome start_sync_one(const std::string& rel_name);
  Outcome start_delete_cloud_copy(const std::string& rel_name);

  // The cloud session.
  Outcome on_login_button();
  void apply_login(const LoginSucceeded& event);
  void apply_login_failure(const std::string& message);
  Outcome logout();
  void expire_session();

  // Cloud commands of the list view. A local row is named by its rel_name, a
  // cloud-only row by its RemoteListItem; both are taken by value, since a
  // tick inside a dialog may rebuild the row cache they came from.
  Outcome copy_cloud_address(std::string rel_name);
  Outcome copy_cloud_address(RemoteListItem item);
  Outcome download_cloud_list_command(RemoteListItem item);
  Outcome delete_cloud_list_command(RemoteListItem item);

  // The traffic statistics: every subject counted and the report of one;
  // the statistics window opened on a list file, a site or the list service
  // (it follows the figures on every tick while it is open).
  std::vector<StatsSubject> traffic_subjects() const { return traffic_->subjects(); }
  StatsReport traffic_report(const StatsSubject& subject) const { return traffic_->report(subject); }
  // What the statistics of a row of the list or site view are about; a
  // refusal for a row the view does not have or a file the list service
  // cannot serve.
  Result<StatsSubject> list_file_stats_subject(const std::string& rel_name) const;
  Result<StatsSubject> site_stats_subject(const std::string& name) const;
  Outcome show_list_file_stats(std::string rel_name);
  Outcome show_site_stats(std::string name);
  Outcome show_list_service_stats();

  // Cloud jobs set going whose result has not been applied yet, and how many
  // of those applied so far failed (a front end that waits for a job's end
  // compares the count before and after).
  bool cloud_job_open() const { return cloud_.job_open(); }
  std::size_t cloud_job_failures() const { return cloud_.job_failures(); }
  const CloudSession& cloud_session() const { return cloud_; }

  // Thread-safe: a warning from any thread, shown on the next tick.
  ServiceEventSender log_sender() const { return state_.service_events.sender(); }

  // The two views' models as they stand.
  const ListViewModel& list_view() const { return list_view_; }
  CloudRecordStore& cloud_records() const { return *cloud_records_; }
  const SiteViewModel& site_view() const { return site_view_; }

  ActivityLog& log() { return log_; }
  // The whole state, for tests; front ends ask the questions above.
  const AppState& state() const { return state_; }

 private:
  // Binds the list port and starts the enabled sites: the notice text when
  // the list service could not start, and the first site that could not.
  struct ServicesStarted {
    std::optional<std::string> list_failure;
    Status sites;
  };
  ServicesStarted start_list_and_sites();
  void retry_list_service_if_due();
  // What the serving threads get: their roots, the queue of their events,
  // and the front end's wake when their traffic batch fills up.
  ServiceSetup service_setup();
  void apply_service_event(ServiceEvent& event);
  void apply_started(const ServiceStarted& event);
  void apply_stopped(const ServiceStopped& event);
  void apply_visit(const ServiceId& service, std::string_view path, std::uint64_t visits = 1);
  void show_visit_counts();
  void apply_cloud_event(CloudEvent& event);
  // `current`: the event belongs to the session of now (see SessionId).
  void apply_cloud_result(const CloudBusy& event, bool current);
  void apply_cloud_result(const LoginSucceeded& event, bool current);
  void apply_cloud_result(const LoginFailed& event, bool current);
  void apply_cloud_result(const SyncFinished& event, bool current);
  void apply_cloud_result(const FileSynced& event, bool current);
  void apply_cloud_result(const CloudDeleted& event, bool current);
  void apply_cloud_result(const Downloaded& event, bool current);
  void report_sync_finished(const SyncFinished& event, bool current);
  void set_cloud_status_if(bool current, CloudStatus status);
  // A worker started (counted as an open job until its result is applied),
  // or the line that it could not start.
  Outcome report_worker_start(const Status& started);
  // The background checks on the tick (background_checks.cpp).
  void poll_background_checks();
  // The statistics window's figures anew, while it is open.
  void follow_stats_window();
  Outcome show_stats(StatsSubject subject);
  void apply_discovery(const DiscoveryRun& run);
  void use_discovered_address(const std::string& address);
  void ask_for_address();
  void write_typed_address_lines();
  void warn_without_address();
  void apply_update_check(const UpdateCheckResult& result);
  void write_config_warning();
  // Where the access log goes and for how long, or that it is off.
  std::string access_log_line() const;
  // The sender for a worker started now, stamped with the current session.
  CloudReporter cloud_reporter() const;
  // Logged out, locally: session fields, cached cloud lists and quota gone.
  void end_session();
  // Saves the working copy; a failure is told in the line "保存配置失败：…",
  // which the error holds (what changed stays in memory and goes with the
  // next save that works).
  Status save_settings();
  // The warning of a config.json that could not be written; its line.
  std::string warn_save_failed(const std::string& error);
  // Waits for the cloud workers still running, up to their time limit.
  void finish_cloud_work();
  // Visit counts that config.json does not have yet go there: on the tick
  // once visit_save_interval has passed since the last such save, and at
  // once where the file must have them (a stop, the exit). What a failure
  // tells is the ledger's.
  void save_visit_counts_if_due();
  void save_unsaved_visit_counts();
  // Writes what a part said is to be told, if anything.
  void tell(const std::optional<ToldLine>& line);
  // The traffic statistics go to their file as often as the visit counts
  // may, and at once where those must.
  void save_traffic();

  // The dialogs as the commands see them: once the exit has begun every
  // dialog answers "cancel" at once (and one that was open when it began
  // answers "cancel" too), so no interrupted command goes on after "退出".
  class ExitAwareDialogs final : public DialogPort {
   public:
    explicit ExitAwareDialogs(App& app) : app_(app) {}
    int show_task_dialog(const TaskDialog& dialog) override;
    std::optional<std::string> ask_text(std::string_view title, std::string_view prompt,
                                        std::string_view initial) override;
    std::optional<LoginInput> ask_login(std::string_view username);

   private:
    App& app_;
  };

  Ui& ui_;
  ExitAwareDialogs dialogs_{*this};
  // The cloud records of the run, which the cloud workers write through.
  SharedCloudRecords cloud_records_;
  ListViewModel list_view_;
  SiteViewModel site_view_;
  AppOptions options_;
  VisitLedger visits_{options_.visit_save_interval, options_.steady_now};
  std::optional<std::string> config_warning_;
  bool startup_lines_written_ = false;
  struct AddressState {
    AddressSource source = AddressSource::Provisional;
    bool can_ask = false;
    bool failure_told = false;   // the first failure's lines are written
    bool question_due = false;   // the operator is to be asked when no question is open
  } address_;
  // A question of the background checks is open (the address, an update's
  // offer): the other waits for it, and the ticks inside it do not ask again.
  bool question_open_ = false;
  std::string last_list_error_;  // why the list port could not be bound
  std::optional<AddressWatch> address_watch_;
  std::optional<BackgroundUpdateCheck> update_check_;
  std::vector<std::string> refused_addresses_;  // written with config_warning_
  CloudSession cloud_;
  // What the statistics window shows, while it is open.
  std::optional<StatsSubject> stats_shown_;
  AppState state_;
  ActivityLog log_{ActivityLog::Clock{}, options_.log_entries};
  // Made with the working copy; before the services, which feed it, so that
  // it goes after them.
  std::optional<TrafficRecords> traffic_;
  // After the state: the serving threads send into its queue.
  RunningServices services_{service_setup()};
};

}  // namespace qlws
