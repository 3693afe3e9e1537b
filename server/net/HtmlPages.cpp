/*
 * Builds the server's HTML by joining strings, escaping titles, hrefs and link text but never
 * styles or bodies.
 */
#include "HtmlPages.h"

#include "foundation/PercentEncoding.h"

#include <nlohmann/json.hpp>

namespace zt::server {

std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string jscallLink(const std::string& name, const std::vector<std::string>& arguments) {
    nlohmann::json object = nlohmann::json::object();
    // Keys are argument positions as strings; nlohmann::json keeps object keys sorted as text, so
    // with eleven arguments "10" is written before "2".
    for (size_t i = 0; i < arguments.size(); ++i) object[std::to_string(i)] = arguments[i];
    return "jscall:" + name + ":" + percentEncode(object.dump());
}

std::string htmlLink(const std::string& href, const std::string& text) {
    return "<a href=\"" + escapeHtml(href) + "\">" + escapeHtml(text) + "</a>";
}

std::string htmlPage(const std::string& title, const std::string& style, const std::string& body) {
    return "<html><head><meta charset=\"utf-8\"><title>" + escapeHtml(title) + "</title>" +
           (style.empty() ? "" : "<style>" + style + "</style>") + "</head><body>" + body + "</body></html>";
}

}  // namespace zt::server
