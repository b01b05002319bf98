/*
 * Builds a new site's first page by copying a fixed HTML template and putting the site's name at
 * both of its placeholders.
 */
#include "main/sites/home_page.hpp"

namespace qlws {

namespace {

constexpr std::string_view kPlaceholder = "__SITE_NAME__";

constexpr std::string_view kTemplate =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh-CN\">\n"
    "<head>\n"
    "  <meta charset=\"utf-8\">\n"
    "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "  <title>__SITE_NAME__</title>\n"
    "  <style>\n"
    "    body { font-family: \"Microsoft YaHei UI\", sans-serif; margin: 2rem; color: #1f2937; }\n"
    "    h1 { margin-bottom: 0.5rem; }\n"
    "    p { color: #6b7280; }\n"
    "  </style>\n"
    "</head>\n"
    "<body>\n"
    "  <h1>__SITE_NAME__</h1>\n"
    "  <p>这是本地网页站点首页。把 HTML / CSS / JS / 图片放到本目录即可访问。</p>\n"
    "  <p>每个站点使用独立端口，不绑定域名也能同时托管多个站点。</p>\n"
    "</body>\n"
    "</html>\n";

// Counts bytes, not characters, so an edit to the template that changes its length must change
// this number too or the build stops.
static_assert(kTemplate.size() == 589);

}  // namespace

std::string home_page_template(std::string_view site_name) {
  std::string page;
  std::size_t from = 0;
  // Replaced in one pass over the template, so a name that itself contains the
  // placeholder is not replaced again.
  for (std::size_t at; (at = kTemplate.find(kPlaceholder, from)) != std::string_view::npos;) {
    // Copies the text between the previous placeholder and this one; `from` then skips the
    // placeholder's 13 bytes.
    page.append(kTemplate, from, at - from);
    page.append(site_name);
    from = at + kPlaceholder.size();
  }
  // For a string_view, `from` is a start position, so this adds the tail after the last
  // placeholder.
  page.append(kTemplate, from);
  return page;
}

}  // namespace qlws
