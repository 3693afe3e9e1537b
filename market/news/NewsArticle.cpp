/*
 * Formats news dates for lists, rows and the article viewer, and builds the article's HTML page.
 * Each date parses a publish time in the clock's time zone and prints it in one of several
 * formats. articlePage fills one of three CSS templates, chosen by screen class, with the escaped
 * title, subtitle and date and the body's own HTML. articleBaseURL reduces an article's URL to its
 * scheme, host and port.
 */
#include "market/news/NewsArticle.h"

#include "ui/DateUtility.h"

#include <curl/curl.h>

#include <memory>

namespace zt {

namespace {

std::optional<WallTime> publishDate(std::string_view publishTime, const NewsClock& clock) {
    // An empty publish time gives no date, and each of the three formatters then returns an empty
    // string.
    if (publishTime.empty()) return std::nullopt;
    return dateFromString(publishTime, kNewsPublishTimeFormat, clock.timeZone);
}

std::string makeTemplate(const char* titleSize, const char* subtitleSize, const char* contentSize,
                         const char* contentLineHeight) {
    std::string css = std::string("body{background-color:#FFFFFF;}") + "#title{font-size:" + titleSize +
                      ";color:#353535;line-height:25px;letter-spacing:0px;margin:20px 5px 5px 5px;}" +
                      "#subtitle{font-size:" + subtitleSize +
                      ";color:#828282;line-height:16px;letter-spacing:0px;margin:10px 5px 5px 5px;}" +
                      "#line{background-color:#DADADA;height:1px;}" + "#content{color:#353535;font-size:" +
                      contentSize + ";margin-top:15px;line-height:" + contentLineHeight +
                      ";letter-spacing:0.1vw;}";
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charste=\"utf-8\"/><style type=\"text/css\">" +
           css +
           "</style></head><body><div id=\"title\">%@</div><div id=\"subtitle\"><span>%@&nbsp;&nbsp;%@</span></div>"
           "<div id=\"line\">&nbsp;</div><div id=\"content\">%@</div></body></html>";
}

}  // namespace

std::string newsListTime(std::string_view publishTime, const NewsClock& clock) {
    auto date = publishDate(publishTime, clock);
    if (!date) return "";
    long days = daysAgoAgainstMidnight(*date, clock.now, clock.timeZone);
    // A time ahead of the device's clock counts as today rather than as a negative day count.
    if (days <= 0) return stringFromDate(*date, "HH:mm", clock.timeZone);
    // Past days print as a count followed by "天前", so a count of 3 gives "3天前".
    return std::to_string(days) + "天前";
}

std::string newsArticleDate(std::string_view publishTime, const NewsClock& clock) {
    auto date = publishDate(publishTime, clock);
    return date ? stringFromDate(*date, "MM月dd日 HH:mm", clock.timeZone) : "";
}

std::string newsRowDate(std::string_view publishTime, const NewsClock& clock) {
    auto date = publishDate(publishTime, clock);
    return date ? stringFromDate(*date, MMDDFormatString(), clock.timeZone) : "";
}

ArticleTemplate articleTemplateFor(ScreenClass screenClass) {
    switch (screenClass) {
        case ScreenClass::Large: return ArticleTemplate::Large;
        case ScreenClass::Medium: return ArticleTemplate::Medium;
        // Any other screen class gets the small template.
        default: return ArticleTemplate::Small;
    }
}

const std::string& articleTemplateText(ArticleTemplate which) {
    // Each template is built once, on first use, and reused afterwards.
    static const std::string large = makeTemplate("23px", "15px", "17px", "28px");
    static const std::string medium = makeTemplate("23px", "13px", "16px", "25px");
    static const std::string small = makeTemplate("18px", "11px", "14px", "23px");
    // Large and medium share the title size and differ in subtitle size, content size and line
    // height; small is smaller in every size.
    return which == ArticleTemplate::Large ? large : which == ArticleTemplate::Medium ? medium : small;
}

std::string escapeHtmlText(std::string_view text) {
    // Replaces &, <, > and double quotes with entities and copies every other byte unchanged, so
    // "a<b" becomes "a&lt;b".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string articlePage(ArticleTemplate which, std::string_view title, std::string_view subtitle,
                        std::string_view date, std::string_view body) {
    constexpr std::string_view kLeadingSpaces = "&nbsp;&nbsp;<p>";
    // Removing 12 characters drops the two "&nbsp;" entities but keeps the "<p>" that opens the
    // body.
    if (body.substr(0, kLeadingSpaces.size()) == kLeadingSpaces) body.remove_prefix(12);
    // The body is HTML and goes in unescaped; only the title, subtitle and date are plain text.
    const std::string values[] = {escapeHtmlText(title), escapeHtmlText(subtitle), escapeHtmlText(date),
                                  std::string(body)};
    // One pass over the template: a "%@" inside a value is never filled again.
    const std::string& page = articleTemplateText(which);
    std::string out;
    size_t from = 0;
    // The four values fill the template's "%@" slots in order: title, subtitle, date, then body.
    // If the template has fewer slots, the remaining values are dropped.
    for (const auto& value : values) {
        size_t at = page.find("%@", from);
        if (at == std::string::npos) break;
        out.append(page, from, at - from);
        out += value;
        from = at + 2;
    }
    // The text after the last filled slot closes the page.
    out.append(page, from, std::string::npos);
    return out;
}

std::string articleBaseURL(std::string_view contentUrl) {
    if (contentUrl.empty()) return "";
    // The parsed URL handle is freed by curl_url_cleanup when it leaves scope, on every return
    // path.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(contentUrl).c_str(), 0) != CURLUE_OK) return "";
    auto part = [&](CURLUPart which) {
        char* text = nullptr;
        std::string value;
        if (curl_url_get(url.get(), which, &text, 0) == CURLUE_OK && text) value = text;
        // curl_free accepts null, so the text is freed whether or not the get succeeded.
        curl_free(text);
        return value;
    };
    std::string scheme = part(CURLUPART_SCHEME), host = part(CURLUPART_HOST), port = part(CURLUPART_PORT);
    // Without a scheme or a host there is no base, so an empty string is returned, as for a URL
    // that does not parse.
    if (scheme.empty() || host.empty()) return "";
    // The port is added only when the URL names one; otherwise the result is just the scheme and
    // host.
    return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

}  // namespace zt
