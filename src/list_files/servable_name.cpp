/*
 * Turns away empty and dot names, then accepts only what classify_name_component finds Ok.
 */
#include "list_files/servable_name.hpp"

#include "common/names/name_rule.hpp"

namespace qlws {

bool is_servable_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return classify_name_component(name) == NameVerdict::Ok;
}

}  // namespace qlws
