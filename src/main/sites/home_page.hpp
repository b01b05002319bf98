// The first page of a new site, so that its address shows something at once.
#pragma once

#include <string>
#include <string_view>

namespace qlws {

// The whole "index.html" written into a new site's directory, UTF-8, with the
// site's name as the page title and heading. The name goes in as it is, not
// HTML-escaped: the page belongs to the operator who named the site.
std::string home_page_template(std::string_view site_name);

}  // namespace qlws
