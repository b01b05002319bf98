// The descriptors (files and sockets) of the whole process, shared by all of
// its HTTP services: every connection holds one, and one that sends a file
// from disk holds a second for the file. A reserve stays for the rest of the
// process (settings, cloud requests, the control channel), every running
// server keeps a few of its own, and a part of what remains only the list
// service may use: however many clients a site has, launchers still get in.
// Sites share the rest. A server with no room left accepts no more until
// room is given back; clients wait in the system's queue meanwhile.
#pragma once

#include <cstdint>
#include <mutex>

#include "main/http/service_id.hpp"  // ServiceKind: which part of the budget a server draws on

namespace qlws {

class DescriptorBudget {
 public:
  // For the rest of the process: the standard streams, settings saves, cloud
  // workers, the control channel and its clients, update and address
  // requests. A quarter of a smaller limit.
  static constexpr std::uint64_t kProcessReserve = 128;
  // Each running server's own: its listener, its event loop's, the
  // connection being accepted, a file being read into memory.
  static constexpr std::uint64_t kPerServer = 8;
  // One part in this many of the connections' room is the list service's own.
  static constexpr std::uint64_t kListShare = 4;

  // A budget for a process that may hold `limit` descriptors.
  explicit DescriptorBudget(std::uint64_t limit);
  DescriptorBudget(const DescriptorBudget&) = delete;
  DescriptorBudget& operator=(const DescriptorBudget&) = delete;

  // The process's budget, sized from its descriptor limit when first used
  // (the console raises the limit at start, before any server exists).
  static DescriptorBudget& process();

  // A server came into being or went; its own descriptors are set aside.
  void add_server();
  void remove_server();

  // Whether a server of `kind` may take `units` more now.
  bool has_room(ServiceKind kind, std::uint64_t units = 1) const;
  // Takes `units` if there is room; false (nothing taken) otherwise.
  bool try_take(ServiceKind kind, std::uint64_t units = 1);
  // Takes `units` whatever the room: a connection just accepted holds its
  // descriptor already (the server then lets an idle one go).
  void take(ServiceKind kind, std::uint64_t units = 1);
  void give(ServiceKind kind, std::uint64_t units = 1);

  struct Figures {
    std::uint64_t room = 0;       // for connections and their files, all services
    std::uint64_t list_only = 0;  // of which only the list service may use
    std::uint64_t list_used = 0;
    std::uint64_t sites_used = 0;
  };
  Figures figures() const;

 private:
  Figures figures_locked() const;
  bool has_room_locked(ServiceKind kind, std::uint64_t units) const;

  mutable std::mutex mutex_;
  const std::uint64_t limit_;
  std::uint64_t servers_ = 0;
  std::uint64_t list_used_ = 0;
  std::uint64_t sites_used_ = 0;
};

// Units of a budget held, given back when dropped. Move only.
class DescriptorHold {
 public:
  DescriptorHold() = default;
  // Takes `units` whatever the room (see DescriptorBudget::take).
  static DescriptorHold take(DescriptorBudget& budget, ServiceKind kind, std::uint64_t units = 1);
  // Takes `units` if there is room; an empty hold otherwise.
  static DescriptorHold try_take(DescriptorBudget& budget, ServiceKind kind, std::uint64_t units = 1);

  ~DescriptorHold() { release(); }
  DescriptorHold(DescriptorHold&& other) noexcept;
  DescriptorHold& operator=(DescriptorHold&& other) noexcept;
  DescriptorHold(const DescriptorHold&) = delete;
  DescriptorHold& operator=(const DescriptorHold&) = delete;

  explicit operator bool() const { return budget_ != nullptr; }
  void release();

 private:
  DescriptorHold(DescriptorBudget& budget, ServiceKind kind, std::uint64_t units)
      : budget_(&budget), kind_(kind), units_(units) {}

  DescriptorBudget* budget_ = nullptr;
  ServiceKind kind_ = ServiceKind::Site;
  std::uint64_t units_ = 0;
};

}  // namespace qlws
