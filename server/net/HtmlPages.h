#pragma once
// The HTML the server writes: escaped text, links, page calls and whole pages.

#include <string>
#include <vector>

namespace zt::server {

// `text` with "&", "<", ">" and '"' as entities.
std::string escapeHtml(const std::string& text);

// The link text of a page call: "jscall:<name>:<percent-encoded JSON {"0": a0, "1": a1, ...}>".
std::string jscallLink(const std::string& name, const std::vector<std::string>& arguments);

// <a href="href">text</a>, both escaped.
std::string htmlLink(const std::string& href, const std::string& text);

// A whole UTF-8 page: the title (escaped) in its head, `style` as its style sheet, `body` as it is.
std::string htmlPage(const std::string& title, const std::string& style, const std::string& body);

}  // namespace zt::server
