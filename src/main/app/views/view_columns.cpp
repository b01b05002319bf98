#include "main/app/views/view_columns.hpp"

#include "main/app/views/list_view.hpp"
#include "main/app/views/site_view.hpp"

namespace qlws {

std::vector<ColumnHeading> view_headings(ViewMode view) {
  return view == ViewMode::Lists ? headings_of(list_columns()) : headings_of(site_columns());
}

}  // namespace qlws
