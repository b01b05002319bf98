/*
 * Builds a subject's title, testing for a file first because list files also carry the list
 * service's id.
 */
#include "main/traffic/stats/stats_subject.hpp"

namespace qlws {

std::string stats_title(const StatsSubject& subject) {
  if (subject.is_file()) return "列表文件 " + subject.file;
  if (subject.service.is_list()) return "列表服务";
  return "站点 " + subject.service.site;
}

}  // namespace qlws
