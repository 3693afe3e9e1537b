#include "AccountPages.h"

#include "foundation/PercentEncoding.h"
#include "AccountServices.h"
#include "LoginLimits.h"

#include "net/HtmlPages.h"
#include "store/Secrets.h"
#include "store/UserStore.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace zt::server {

namespace {

// The account pages' look: labelled fields and a button as wide as the screen, notes in grey,
// errors in red.
constexpr const char* kPageStyle =
    "body{font-size:15px;color:#353535;margin:12px}h3{font-size:18px}"
    "label{display:block;margin:12px 0 4px 0}input{display:block;width:100%;height:28px;box-sizing:border-box}"
    "textarea{display:block;width:100%;height:122px;box-sizing:border-box}"
    "button{display:block;margin:18px 0;padding:8px 0;width:100%;box-sizing:border-box;text-align:center;color:#FFFFFF;"
    "background-color:#1E9BE8;border:1px solid #1E9BE8}"
    "p{color:#828282}p.error{color:#E03C3C}input[type=hidden]{display:none}";

PageAnswer accountHtmlPage(const std::string& title, const std::string& body, const std::string& call = {}) {
    // A page that reports to the application refreshes to its call at once.
    const std::string refresh = call.empty() ? "" : "<meta http-equiv=\"refresh\" content=\"0; url=" + escapeHtml(call) + "\">";
    return {200, "text/html; charset=utf-8", htmlPage(title, kPageStyle, refresh + "<h3>" + escapeHtml(title) + "</h3>" + body)};
}

std::string paragraph(const std::string& text, bool error = false) {
    return (error ? "<p class=\"error\">" : "<p>") + escapeHtml(text) + "</p>";
}

std::string field(const std::string& label, const std::string& name, const std::string& type, const std::string& value = {}) {
    return "<label>" + escapeHtml(label) + "</label><input type=\"" + type + "\" name=\"" + name + "\" value=\"" +
           escapeHtml(value) + "\">";
}

std::string hidden(const std::string& name, const std::string& value) {
    return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + escapeHtml(value) + "\">";
}

std::string form(const std::string& action, const std::string& fields, const std::string& button) {
    return "<form method=\"post\" action=\"" + action + "\">" + fields + "<button type=\"submit\">" + escapeHtml(button) +
           "</button></form>";
}

std::string accountCall(const std::string& status, const std::string& name = {}, const std::string& password = {}) {
    return jscallLink("OnCallLocalFunction", {status, name, password});
}

// A password as the application's screens allow it: 3 to 12 characters.
bool acceptablePassword(const std::string& password) {
    const auto characters = static_cast<size_t>(std::count_if(password.begin(), password.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    return characters >= 3 && characters <= 12;
}

constexpr const char* kSignUpPath = "/zentar/Account/regmobilewhite";
constexpr const char* kResetPath = "/zentar/Account/resetmobilewhite";

// Each showing of the form is an act of its own: its "act" value goes with every sending of it.
PageAnswer signUpForm(const std::string& mobile = {}, const std::string& error = {}, bool failed = false) {
    std::string body = error.empty() ? paragraph("请输入手机号码并设置登录密码（3~12位）。") : paragraph(error, true);
    body += form(kSignUpPath, hidden("act", randomSecret(16)) + field("手机号码", "mobile", "tel", mobile) + field("密码", "password", "password"),
                 "注册");
    return accountHtmlPage("用户注册", body, failed ? accountCall("2") : "");
}

PageAnswer signedUp(const std::string& mobile, const std::string& password) {
    return accountHtmlPage("用户注册", paragraph("注册成功。"), accountCall("0", mobile, password));
}

// Whether the form is one that made its account a moment ago and lost its answer: the number and
// the password it set, still the account's first. The kept answer holds no password; the one
// typed is checked against the account's, once: a form with another is no repeat, and no form of
// that number is answered as one afterwards, so this is no way to guess the password.
bool signUpRepeated(UserStore& users, AnsweredWrites& answers, const WriteAct& act, const std::string& mobile,
                    const std::string& password) {
    const LoginCheck check = users.checkLogin(mobile, UserStore::loginDigest(mobile, password));
    if (!check.user) answers.forget(act);
    return check.user && check.generation == 0;
}

PageAnswer signUp(UserStore& users, SignUpRate& signUps, AnsweredWrites& answers, const HttpRequest& request) {
    const auto values = FormValues::parse(request.body);
    const std::string mobile = values.value("mobile");
    const std::string password = values.value("password");
    if (UserStore::accountTypeOf(mobile) != 2) return signUpForm(mobile, "请输入正确的手机号码", true);
    // The form sent again, its answer lost: the same showing of it (its "act") for the same number.
    const WriteAct sameForm{"sign-up " + mobile, kSignUpPath, values.value("act")};
    const auto attempt = answers.tryOf(sameForm);
    if (attempt.taken() && signUpRepeated(users, answers, sameForm, mobile, password)) return signedUp(mobile, password);
    if (!acceptablePassword(password)) return signUpForm(mobile, "密码长度应在3~12位", true);
    // Only a form that made an account counts, so junk and taken numbers close sign-up for nobody.
    if (!signUps.admit(request.network)) return signUpForm(mobile, "注册过于频繁，请稍后再试", true);
    // The answer kept holds no password: a repeat brings its own.
    if (!users.addMember(mobile, password, {}, 0, false,
                         [&](StateStore::Connection& db) { answers.keep(db, sameForm, {{"signedUp", mobile}}); })) {
        signUps.withdraw(request.network);
        return signUpForm(mobile, "该手机号码已注册", true);
    }
    return signedUp(mobile, password);
}

// The device key the phone's reset page carries (the page's address names it, and each of its forms
// sends it back), which makes its requests the owner's when it is a valid key of the number's
// account; only a value of a key's form is written on a page.
std::string pageDeviceKey(std::string_view key) {
    const bool wellFormed = key.size() == 64 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    return wellFormed ? std::string(key) : std::string();
}

std::string deviceKeyField(const std::string& deviceKey) { return deviceKey.empty() ? std::string() : hidden("deviceKey", deviceKey); }

// The first step, asking for a code; after a refusal with the number typed before, so that the
// user can ask again.
PageAnswer resetMobileForm(const std::string& deviceKey, const std::string& mobile = {}, const std::string& error = {},
                           bool failed = false) {
    std::string body = error.empty() ? paragraph("请输入注册时的手机号码，我们将发送验证码。") : paragraph(error, true);
    body += form(kResetPath, hidden("step", "code") + deviceKeyField(deviceKey) + field("手机号码", "mobile", "tel", mobile),
                 "获取验证码");
    return accountHtmlPage("找回密码", body, failed ? accountCall("2") : "");
}

// The second step: the code and the new password, sent back with the value of the form that asked
// for the code.
PageAnswer resetCodePage(const std::string& deviceKey, const std::string& mobile, const std::string& formValue,
                         const std::string& notes, bool failed) {
    const std::string body =
        notes + form(kResetPath,
                     hidden("step", "reset") + hidden("mobile", mobile) + hidden("form", formValue) + deviceKeyField(deviceKey) +
                         field("验证码", "code", "tel") + field("新密码", "password", "password"),
                     "重置密码");
    return accountHtmlPage("找回密码", body, failed ? accountCall("2") : "");
}

PageAnswer resetCodeForm(const std::string& deviceKey, const std::string& mobile, const std::string& formValue,
                         const std::string& error = {}, bool failed = false) {
    return resetCodePage(deviceKey, mobile, formValue,
                         error.empty() ? paragraph("验证码已发送至 " + mobile + "，请输入验证码和新密码。") : paragraph(error, true), failed);
}

constexpr const char* kCodesUsedUp = "今日获取验证码次数已达上限，请明天再试";

// No new code today: the codes sent within the day still reached the number's phone, and the latest
// of them resets while it lives; when none was sent, the number's form with the refusal.
PageAnswer resetCodesUsedUp(const std::string& deviceKey, const std::string& mobile, const std::optional<std::string>& latestForm) {
    if (!latestForm) return resetMobileForm(deviceKey, mobile, kCodesUsedUp, true);
    return resetCodePage(deviceKey, mobile, *latestForm, paragraph(kCodesUsedUp, true) + paragraph("已收到的最新一条验证码仍可用于重置密码。"), true);
}

// Who asks for a code or tries one: the page's device key makes it the owner's when it is a valid
// key of the number's account.
ResetCodes::Asker resetAsker(UserStore& users, const std::optional<UserRecord>& account, const std::string& deviceKey,
                             const HttpRequest& request) {
    const auto keyOwner = !account || deviceKey.empty() ? std::nullopt : users.deviceKeyOwner(deviceKey);
    return {request.network, keyOwner && *keyOwner == account->id, request.peer, request.widePrefix};
}

}  // namespace

std::string FormValues::value(const std::string& name) const {
    auto found = values_.find(name);
    return found == values_.end() ? std::string() : found->second;
}

FormValues FormValues::parse(std::string_view body) {
    FormValues form;
    while (!body.empty()) {
        auto amp = body.find('&');
        std::string pair(body.substr(0, amp));
        std::replace(pair.begin(), pair.end(), '+', ' ');
        auto eq = pair.find('=');
        auto name = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(eq == std::string::npos ? std::string() : pair.substr(eq + 1));
        if (name && value && !form.values_.count(*name)) form.values_[*name] = *value;
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return form;
}

std::string FormValues::masked(std::string_view body) {
    // A reset form's value lets its holder try codes: it is kept like one.
    static const std::set<std::string> secrets{"password", "code", "form", "deviceKey"};
    std::string out;
    while (!body.empty()) {
        auto amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        auto eq = pair.find('=');
        const auto name = percentDecode(std::string(pair.substr(0, eq)));
        out += out.empty() ? "" : "&";
        out += name && secrets.count(*name) && eq != std::string_view::npos ? std::string(pair.substr(0, eq)) + "=***" : std::string(pair);
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return out;
}

namespace {

PageAnswer passwordReset(const std::string& mobile, const std::string& password) {
    return accountHtmlPage("找回密码", paragraph("新密码已设置。"), accountCall("0", mobile, password));
}

PageAnswer reset(UserStore& users, ResetCodes& codes, LoginBackOff& backOff, AnsweredWrites& answers, const HttpRequest& request) {
    const auto values = FormValues::parse(request.body);
    const std::string deviceKey = pageDeviceKey(values.value("deviceKey"));
    const std::string mobile = values.value("mobile");
    if (UserStore::accountTypeOf(mobile) != 2) return resetMobileForm(deviceKey, {}, "请输入正确的手机号码", true);
    if (values.value("step") == "code") {
        // Only the owner gets a code, but every number is counted and answered alike: the page
        // does not tell whether the number has an account.
        const auto account = users.findByName(mobile);
        auto formValue = codes.send(mobile, resetAsker(users, account, deviceKey, request), account.has_value());
        if (!formValue) return resetCodesUsedUp(deviceKey, mobile, codes.latestCodeForm(mobile));
        return resetCodeForm(deviceKey, mobile, *formValue);
    }
    // Only a value the server could have made is written back on the page.
    std::string formValue = values.value("form");
    if (!ResetCodes::wellFormed(formValue)) formValue.clear();
    const std::string password = values.value("password");
    // The same form sent again, its answer lost (its code was taken): answered as the first while
    // the password it set stands. The form's value is a secret of its page alone.
    const WriteAct sameForm{"reset " + mobile, kResetPath,
                            formValue.empty() ? std::string() : writeRequest({formValue, values.value("code"), password})};
    const auto attempt = answers.tryOf(sameForm);
    const auto account = users.findByName(mobile);
    if (attempt.taken() && account && users.passwordStands(account->id, *attempt.taken())) return passwordReset(mobile, password);
    if (!acceptablePassword(password)) return resetCodeForm(deviceKey, mobile, formValue, "密码长度应在3~12位", true);
    switch (codes.take(mobile, formValue, values.value("code"), resetAsker(users, account, deviceKey, request))) {
    case ResetCodes::Check::Wrong:
        return resetCodeForm(deviceKey, mobile, formValue, "验证码错误", true);
    case ResetCodes::Check::Void:
        return resetMobileForm(deviceKey, mobile, "验证码已失效，请重新获取", true);
    case ResetCodes::Check::Taken:
        break;
    }
    if (!users.setPassword(mobile, password, [&](StateStore::Connection& db, std::int64_t generation) {
            answers.keep(db, sameForm, {{"reset", mobile}}, std::to_string(generation));
        }))
        return resetCodeForm(deviceKey, mobile, formValue, "验证码错误", true);
    // The code proves the phone: whatever pause strangers' guesses put on the number's logins ends.
    backOff.succeeded({mobile, {}});
    return passwordReset(mobile, password);
}

// The stand-in QQ platform's authorisation page: the QQ member signs in with number and password
// and the page answers the application by opening its return address "tencent<appid>://...".
constexpr const char* kQQPath = "/qq/authorize";

// Application ids are decimal; anything else cannot name a return address.
bool validAppId(const std::string& appId) {
    return !appId.empty() && appId.size() <= 12 && std::all_of(appId.begin(), appId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PageAnswer qqForm(const std::string& appId, const std::string& number = {}, const std::string& error = {}) {
    std::string body = error.empty() ? paragraph("请输入QQ号码和密码，授权后将以QQ帐号登录。") : paragraph(error, true);
    body += form(kQQPath, hidden("appid", appId) + field("QQ号码", "number", "tel", number) + field("密码", "password", "password"),
                 "授权并登录");
    return accountHtmlPage("QQ帐号登录", body);
}

PageAnswer qqAuthorize(UserStore& users, LoginBackOff& backOff, const HttpRequest& request) {
    if (request.method != "POST") {
        const std::string appId(request.queryValue("appid"));
        if (!validAppId(appId)) return {400, "text/plain; charset=utf-8", "bad appid"};
        return qqForm(appId);
    }
    const auto values = FormValues::parse(request.body);
    const std::string appId = values.value("appid");
    if (!validAppId(appId)) return {400, "text/plain; charset=utf-8", "bad appid"};
    const std::string number = values.value("number");
    const LoginAttempt attempt{"qq:" + number, {}};
    // Checked before the hash is computed, as for the members' logins.
    if (backOff.pauseLeft(attempt).count() > 0) return qqForm(appId, number, "登录失败次数过多，请稍后再试");
    auto openId = users.qqOpenIdFor(number, values.value("password"));
    auto access = openId ? users.issueQQAccess(*openId) : std::nullopt;
    if (!access) {
        backOff.failed(attempt, users.qqNumberKnown(number));
        return qqForm(appId, number, "QQ号码或密码错误");
    }
    backOff.succeeded(attempt);
    auto encode = [](const std::string& text) { return percentEncode(text, "-_.~"); };
    const std::string answer = "tencent" + appId + "://qzapp/authorize?result=success&openid=" + encode(*openId) +
                               "&access_token=" + encode(*access);
    return accountHtmlPage("QQ帐号登录", paragraph("授权成功，正在返回应用。"), answer);
}

PageAnswer feedback(const HttpRequest& request) {
    const std::string script = "vmSuggestion.SubmitSuggestion()";
    auto page = [&](const std::string& text, const std::string& note, bool error, const std::string& call) {
        std::string body = note.empty() ? paragraph("请写下您的问题或建议。") : paragraph(note, error);
        body += "<form method=\"post\" data-script=\"" + script + "\" action=\"/zentar/Suggestion/index\">" +
                hidden("mobile", std::string(request.queryValue("mobile"))) + hidden("mail", std::string(request.queryValue("mail"))) +
                "<textarea name=\"content\">" + escapeHtml(text) + "</textarea></form>";
        return accountHtmlPage("问题反馈", body, call);
    };
    if (request.method != "POST") return page({}, {}, false, {});
    const auto values = FormValues::parse(request.body);
    const std::string content = values.value("content");
    const bool blank = content.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) return page(content, "请填写反馈内容", true, jscallLink("SuggestCallBack", {"0"}));
    return page({}, "感谢您的反馈。", false, jscallLink("SuggestCallBack", {"1"}));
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

void registerAccountPages(ServiceDispatch& dispatch, UserStore& users, ResetCodes& codes, SignUpRate& signUps,
                          LoginBackOff& backOff, AnsweredWrites& answers) {
    dispatch.addPages(kQQPath, kQQPages, [&users, &backOff](const HttpRequest& request) { return qqAuthorize(users, backOff, request); });
    dispatch.addPages(kSignUpPath, kAccountPages, [&users, &signUps, &answers](const HttpRequest& request) {
        return request.method == "POST" ? signUp(users, signUps, answers, request) : signUpForm();
    });
    dispatch.addPages(kResetPath, kAccountPages, [&users, &codes, &backOff, &answers](const HttpRequest& request) {
        return request.method == "POST" ? reset(users, codes, backOff, answers, request) : resetMobileForm(pageDeviceKey(request.queryValue("deviceKey")));
    });
    dispatch.addPages("/zentar/Suggestion/index", kSuggestionPages, [](const HttpRequest& request) { return feedback(request); });
    dispatch.addPages("/www/ZentarClientStatic/mc/images/userpic/218/", kAvatarPages, [](const std::string& path) { return avatar(path); });
}

std::optional<WorkTurn> accountPageTurn(int32_t pageId, const HttpRequest& request) {
    if (request.method != "POST" || (pageId != kAccountPages && pageId != kQQPages)) return std::nullopt;
    // Each number takes its own turn, whether or not it is an account's.
    const auto values = FormValues::parse(request.body);
    if (pageId == kQQPages) return WorkTurn{kFormsLane, "qq:" + LoginBackOff::boundedName(values.value("number"))};
    return WorkTurn{kFormsLane, LoginBackOff::boundedName(values.value("mobile"))};
}

}  // namespace zt::server
