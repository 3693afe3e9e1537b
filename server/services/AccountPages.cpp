#include "AccountPages.h"

#include "net/HtmlPages.h"
#include "store/UserStore.h"

#include <cairo.h>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <cmath>
#include <string>

namespace zt::server {

namespace {

using json = nlohmann::json;

unsigned randomNumber() {
    unsigned value = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value);
    return value;
}

std::string randomPassword() {
    static const char* alphabet = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string password;
    for (int i = 0; i < 8; ++i) password += alphabet[randomNumber() % 32];
    return password;
}

// The account pages' look: plain text and full-width link buttons.
constexpr const char* kPageStyle =
    "body{font-size:15px;color:#353535;margin:12px}h3{font-size:18px}"
    "a{display:block;margin:14px 0;padding:10px;border:1px solid #DADADA;color:#1E9BE8;text-decoration:none}"
    "p{color:#828282}";

PageAnswer accountHtmlPage(const std::string& title, const std::string& body) {
    return {200, "text/html; charset=utf-8", htmlPage(title, kPageStyle, "<h3>" + escapeHtml(title) + "</h3>" + body)};
}

PageAnswer accountPage(UserStore& users, bool reset) {
    std::string name;
    const std::string password = randomPassword();
    if (reset) {
        auto registered = users.latestRegistered();
        if (!registered) {
            // Nobody registered here yet: one account to re-password.
            do name = "139" + std::to_string(10000000 + randomNumber() % 90000000);
            while (!users.addMember(name, randomPassword()));
        } else {
            name = registered->userName;
        }
        users.setPassword(name, password);
    } else {
        do name = "139" + std::to_string(10000000 + randomNumber() % 90000000);
        while (!users.addMember(name, password));
    }
    const std::string title = reset ? "找回密码" : "用户注册";
    std::string body = "<p>" + std::string(reset ? "账号 " + name + " 的新密码已设置。" : "已为您注册账号 " + name + "。") + "</p>";
    body += htmlLink(jscallLink("OnCallLocalFunction", {"1", "", ""}), "提交中");
    body += htmlLink(jscallLink("OnCallLocalFunction", {"0", name, password}), reset ? "完成并登录" : "注册并登录");
    body += htmlLink(jscallLink("OnCallLocalFunction", {"2", "", ""}), "模拟失败");
    return accountHtmlPage(title, body);
}

// A 128 x 128 picture of its own per number: a coloured disc with a lighter head and shoulders.
PageAnswer avatar(const std::string& path) {
    PageAnswer page;
    auto slash = path.rfind('/');
    std::string file = path.substr(slash + 1);
    if (file.size() < 5 || file.substr(file.size() - 4) != ".png") return {404, "text/plain", "not found"};
    long number = std::strtol(file.c_str(), nullptr, 10);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
    cairo_t* cr = cairo_create(surface);
    const double hue = std::fmod(number * 47.0, 360.0) / 60.0;
    const double x = 1 - std::fabs(std::fmod(hue, 2.0) - 1);
    double rgb[3][6] = {{1, x, 0, 0, x, 1}, {x, 1, 1, x, 0, 0}, {0, 0, x, 1, 1, x}};
    int sector = static_cast<int>(hue) % 6;
    cairo_set_source_rgb(cr, 0.35 + 0.5 * rgb[0][sector], 0.35 + 0.5 * rgb[1][sector], 0.35 + 0.5 * rgb[2][sector]);
    cairo_arc(cr, 64, 64, 64, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_arc(cr, 64, 50, 22, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 64, 122, 42, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    page.contentType = "image/png";
    page.body = std::move(png);
    return page;
}

}  // namespace

void registerAccountPages(ServiceDispatch& dispatch, UserStore& users) {
    dispatch.addPages("/qq/authorize", kQQPages, [&users](const std::string&) {
        auto qq = users.firstQQUser();
        auto access = qq ? users.issueQQAccess(qq->userName) : std::nullopt;
        if (!access) return PageAnswer{404, "application/json; charset=utf-8", R"({"error":"no QQ user"})"};
        return PageAnswer{200, "application/json; charset=utf-8", json{{"openid", qq->userName}, {"access_token", *access}}.dump()};
    });
    dispatch.addPages("/zentar/Account/regmobilewhite", kAccountPages, [&users](const std::string&) { return accountPage(users, false); });
    dispatch.addPages("/zentar/Account/resetmobilewhite", kAccountPages, [&users](const std::string&) { return accountPage(users, true); });
    dispatch.addPages("/zentar/Suggestion/index", kSuggestionPages, [](const std::string&) {
        return accountHtmlPage("问题反馈", "<p>感谢您的反馈。</p>" + htmlLink(jscallLink("SuggestCallBack", {"1"}), "提交"));
    });
    dispatch.addPages("/www/ZentarClientStatic/mc/images/userpic/218/", kAvatarPages, [](const std::string& path) { return avatar(path); });
}

}  // namespace zt::server
