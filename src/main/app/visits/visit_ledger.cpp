#include "main/app/visits/visit_ledger.hpp"

namespace qlws {

VisitKey visit_key_of(const ServiceId& service, std::string_view path) {
  return service.is_list() ? VisitKey(path) : VisitKey::of_site(service.site, path);
}

std::pair<VisitKey, std::uint64_t> VisitLedger::count(AppConfig& counts, const ServiceId& service,
                                                      std::string_view path, std::uint64_t visits) {
  VisitKey key = visit_key_of(service, path);
  const std::uint64_t count = counts.record_visit(key, visits);
  unsaved_ += visits;
  return {std::move(key), count};
}

bool VisitLedger::save_due() const {
  if (!unsaved()) return false;
  return !saved_at_ || now_() - *saved_at_ >= interval_;
}

std::optional<ToldLine> VisitLedger::saved() {
  unsaved_ = 0;
  if (!failing_) return std::nullopt;
  failing_ = false;
  return ToldLine{LogLevel::Info, "访问计数已重新保存成功"};
}

std::optional<ToldLine> VisitLedger::save_failed(const std::string& error, bool exiting) {
  const std::string visits = std::to_string(unsaved_) + " 次访问的计数";
  if (exiting) {
    if (loss_) return std::nullopt;
    loss_ = "保存访问计数失败：" + error + "（" + visits + "未能保存，退出后将丢失）";
    return ToldLine{LogLevel::Warning, *loss_};
  }
  if (failing_) return std::nullopt;
  failing_ = true;
  return ToldLine{LogLevel::Warning, "保存访问计数失败：" + error + "（" + visits + "暂存在内存中，稍后重试）"};
}

}  // namespace qlws
