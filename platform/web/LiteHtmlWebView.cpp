/*
 * Shows HTML pages through litehtml inside a View. Pages arrive from fetch or loadHTMLString;
 * showDocument parses them against the shared context, builds native editors for form fields, lays
 * the page out at the view's whole-point width and places the editors over their elements.
 * litehtml calls back into the container methods for fonts, measuring and drawing, which paint
 * into the GraphicsContext that draw keeps in drawing_ for the length of the call. The scroll
 * offset offsetY_ is kept within the content height less the part hidden by the keyboard, and it
 * is shared by drawing, field placement, hit testing and the geometry accessors. Pictures load
 * asynchronously and are tagged with a page number, so results for a replaced document are
 * dropped.
 */
#include "web/LiteHtmlWebView.h"

#include "graphics/GraphicsContext.h"
#include "graphics/ImageData.h"
#include "graphics/TextLayout.h"
#include "network/HttpSignal.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LineBreaks.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PercentEncoding.h"
#include "views/DeviceProfile.h"
#include "views/Keyboard.h"
#include "views/TextField.h"
#include "views/TextView.h"
#include "views/Touch.h"
#include "views/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace zt {

namespace {

// The default look of elements: what every page starts from before its own style sheets.
constexpr const char* kMasterStyleSheet = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section, article, aside { display: block; }
head, script, style, title, link, meta { display: none; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; }
body { margin: 8px; line-height: normal; }
p { margin: 1em 0; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1em 0; font-weight: bold; }
b, strong { font-weight: bold; }
i, em { font-style: italic; }
a { color: #0000EE; text-decoration: underline; }
ul, ol { margin: 1em 0; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
br { display: block; }
img { display: inline-block; }
hr { border: 1px inset; margin: 0.5em 0; }
pre { white-space: pre; }
center { text-align: center; }
input, textarea, button { display: inline-block; }
input { width: 180px; height: 22px; border: 1px solid #A0A0A0; }
input[type="hidden"] { display: none; }
textarea { width: 240px; height: 80px; border: 1px solid #A0A0A0; }
button { padding: 4px 10px; border: 1px solid #A0A0A0; }
)";

// Created once on first use and never freed, so every document can point at it for as long as it
// lives. It holds the master style sheet above.
litehtml::context& sharedContext() {
    static litehtml::context* context = [] {
        auto* made = new litehtml::context();
        made->load_master_stylesheet(kMasterStyleSheet);
        return made;
    }();
    return *context;
}

// litehtml channels run 0–255 and Color's run 0–1, so 255 becomes 1.0 and 128 about 0.5.
Color colorOf(const litehtml::web_color& color) {
    return Color(color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

Rect rectOf(const litehtml::position& pos) { return {{double(pos.x), double(pos.y)}, {double(pos.width), double(pos.height)}}; }

// `url` resolved against the page address `base` (absolute addresses and schemes such as
// "jscall:" stay as they are).
std::string resolve(const std::string& url, const std::string& base) {
    // Any colon marks the address as absolute, and it is returned as written. With no base there
    // is nothing to resolve against.
    if (url.find(':') != std::string::npos || base.empty()) return url;
    auto scheme = base.find("://");
    auto hostEnd = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
    std::string root = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
    if (!url.empty() && url[0] == '/') return root + url;
    auto lastSlash = base.rfind('/');
    return (lastSlash == std::string::npos || lastSlash < scheme + 3 ? root + "/" : base.substr(0, lastSlash + 1)) + url;
}

std::string lowercase(std::string text) {
    // Bytes go through unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F become when char is signed.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string attribute(const litehtml::element::ptr& element, const char* name) {
    // An absent attribute reads as empty, so callers cannot tell it apart from one set to "".
    const char* value = element->get_attr(name);
    return value ? value : "";
}

std::string tagOf(const litehtml::element::ptr& element) {
    const char* tag = element->get_tagName();
    return tag ? lowercase(tag) : "";
}

bool isEditField(const litehtml::element::ptr& element) {
    const std::string tag = tagOf(element);
    if (tag == "textarea") return true;
    if (tag != "input") return false;
    const std::string type = lowercase(attribute(element, "type"));
    // The type is compared case-insensitively. An input with no type is a text field, and types
    // such as checkbox, radio or submit get no editor.
    return type.empty() || type == "text" || type == "tel" || type == "email" || type == "password" || type == "number";
}

bool isHiddenField(const litehtml::element::ptr& element) {
    // Hidden inputs get no editor but are kept in fields_, so their value attribute is sent with
    // the form.
    return tagOf(element) == "input" && lowercase(attribute(element, "type")) == "hidden";
}

// The elements under `parent` in document order that `wanted` picks.
void collect(const litehtml::element::ptr& parent, const std::function<bool(const litehtml::element::ptr&)>& wanted,
             std::vector<litehtml::element::ptr>& found) {
    // A pre-order walk: each child is tested before its own children, giving document order. The
    // parent itself is never tested, and null children are passed over.
    if (!parent) return;
    const size_t count = parent->get_children_count();
    for (size_t i = 0; i < count; ++i) {
        auto child = parent->get_child(static_cast<int>(i));
        if (!child) continue;
        if (wanted(child)) found.push_back(child);
        collect(child, wanted, found);
    }
}

// The element itself counts when it is a form. The walk up the parents ends with null when no form
// contains it.
litehtml::element::ptr enclosingForm(litehtml::element::ptr element) {
    while (element && tagOf(element) != "form") element = element->parent();
    return element;
}

// percentEncode is given "-_.~" as the characters to pass through unchanged.
std::string formEncode(const std::string& text) { return percentEncode(text, "-_.~"); }

// The box an element draws (its content, padding and border), in page coordinates.
Rect borderBox(const litehtml::element::ptr& element) {
    // Example: a placement at x = 100, 50 wide, with 4 points of padding and a 1-point border on
    // each side gives a box from x = 95, 60 wide.
    const litehtml::position box = element->get_placement();
    const int left = element->padding_left() + element->border_left(), top = element->padding_top() + element->border_top();
    const int right = element->padding_right() + element->border_right();
    const int bottom = element->padding_bottom() + element->border_bottom();
    return {{double(box.x - left), double(box.y - top)}, {double(box.width + left + right), double(box.height + top + bottom)}};
}

bool isSubmitButton(const litehtml::element::ptr& element) {
    // A <button> with no type, or with any type but "button" (reset included), counts as
    // submitting its form.
    return tagOf(element) == "button" && lowercase(attribute(element, "type")) != "button";
}

}  // namespace

LiteHtmlWebView::LiteHtmlWebView(const Rect& frame) : WebView(frame) {
    // Page content, and the field editors placed over it, are clipped to the view.
    setClipsToBounds(true);
    // The view is main-thread only and the window posts synchronously; the destructor removes
    // both observers before `this` goes.
    auto& center = NotificationCenter::defaultCenter();
    // Only keyboards of this view's own window move the page: to the end frame on show, and back
    // on hide.
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillShowNotification, [this](const Notification& note) {
        if (note.sender == window()) followKeyboard(keyboardFrame(note.userInfo, kKeyboardFrameEndKey));
    }));
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillHideNotification, [this](const Notification& note) {
        if (note.sender == window()) followKeyboard(std::nullopt);
    }));
}

// Observers go first, so no notification reaches a half-destroyed view. The pending page load is
// disposed, picture downloads are cancelled through dropPictures, and the document is released
// here while every member it could call back into still exists.
LiteHtmlWebView::~LiteHtmlWebView() {
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
    if (load_) load_->dispose();
    dropPictures();
    document_.reset();
}

// The delegate's shouldStart can refuse the address before anything is fetched.
void LiteHtmlWebView::loadRequest(const std::string& url) {
    if (!shouldStart(url, WebNavigationType::Other)) return;
    fetch(HttpRequest::get(url), url);
}

void LiteHtmlWebView::fetch(HttpRequest request, const std::string& url) {
    // A newer request replaces an older one: disposing the old subscription means only the latest
    // response reaches the view.
    if (load_) load_->dispose();
    didStart();
    // The callbacks hold a weak reference, so a response arriving after the view is gone is
    // dropped. shared_from_this needs the view to be owned by a shared_ptr.
    std::weak_ptr<View> weakSelf = shared_from_this();
    load_ = httpSignal(std::move(request)).deliverOnMain().subscribe(
        [weakSelf, url](const HttpResponse& response) {
            auto self = std::static_pointer_cast<LiteHtmlWebView>(weakSelf.lock());
            if (!self) return;
            // Statuses of 400 and above are failures and leave the current page in place; any
            // other status shows the body.
            if (response.status >= 400) {
                self->didFail(Error("zt.web", response.status, "网页加载失败"));
                return;
            }
            // Relative addresses and the page's origin follow where the page came from.
            self->baseURL_ = response.url.empty() ? url : response.url;
            self->setPageURL(self->baseURL_);
            // The body's bytes are taken as UTF-8 HTML.
            self->showDocument(std::string(response.body.begin(), response.body.end()));
            // didFinish is reported before followRefresh, so a refresh that starts a new load
            // comes after this load has finished.
            self->didFinish();
            self->followRefresh();
        },
        [weakSelf](const Error& error) {
            if (auto self = std::static_pointer_cast<LiteHtmlWebView>(weakSelf.lock())) self->didFail(error);
        });
}

// Does the same steps as a fetched page, but at once: baseURL is both the page's address and the
// base for relative links.
void LiteHtmlWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    if (!shouldStart(baseURL, WebNavigationType::Other)) return;
    didStart();
    baseURL_ = baseURL;
    setPageURL(baseURL);
    showDocument(html);
    didFinish();
    followRefresh();
}

void LiteHtmlWebView::showDocument(const std::string& html) {
    dropPictures();  // the new document asks for its own while it is read
    // The container is this view and the context is the shared one. litehtml calls load_image and
    // create_font while reading, which is why pictures were dropped first.
    document_ = litehtml::document::createFromUTF8(html.c_str(), this, &sharedContext());
    // A new page starts at the top, and renderedWidth_ = −1 makes renderDocument lay it out
    // whatever the width.
    offsetY_ = 0;
    renderedWidth_ = -1;
    // Editors are created before layout and placed after it, since placing reads the laid-out
    // element positions.
    makeFields();
    renderDocument();
    placeFields();
    setNeedsDisplay();
}

void LiteHtmlWebView::makeFields() {
    // Editors of the previous document leave the view before the list is rebuilt.
    for (auto& field : fields_)
        if (field.editor) field.editor->removeFromSuperview();
    fields_.clear();
    if (!document_) return;
    std::vector<litehtml::element::ptr> found;
    collect(document_->root(), [](const auto& element) { return isEditField(element) || isHiddenField(element); }, found);
    for (auto& element : found) {
        // Each edit or hidden field gets an entry, in document order; the editor stays null for
        // hidden inputs.
        FormField field{element, nullptr};
        const std::string value = attribute(element, "value");
        if (tagOf(element) == "textarea") {
            auto editor = std::make_shared<TextView>();
            litehtml::tstring text;
            // A textarea's starting text is its content, not a value attribute.
            element->get_text(text);
            editor->setText(text);
            editor->setFont(Font::system(15));
            field.editor = editor;
        } else if (isEditField(element)) {
            auto editor = std::make_shared<TextField>();
            editor->setText(value);
            editor->setPlaceholder(attribute(element, "placeholder"));
            // Password inputs hide their text; the type test is case-insensitive.
            editor->setSecureTextEntry(lowercase(attribute(element, "type")) == "password");
            editor->setFont(Font::system(15));
            std::weak_ptr<View> weakSelf = weak_from_this();
            // Focus moving between fields while the keyboard stays: the new one comes into sight.
            editor->addTarget(ControlEvent::EditingDidBegin, [weakSelf](Control&) {
                if (auto self = std::static_pointer_cast<LiteHtmlWebView>(weakSelf.lock())) self->revealFocusedField();
            });
            // Return in a single-line field calls returnIn with the element captured, which moves
            // on or submits. Text views get no such handler.
            editor->addTarget(ControlEvent::EditingDidEndOnExit, [weakSelf, element](Control&) {
                if (auto self = std::static_pointer_cast<LiteHtmlWebView>(weakSelf.lock())) self->returnIn(element);
            });
            field.editor = editor;
        }
        if (field.editor) addSubview(field.editor);
        fields_.push_back(std::move(field));
    }
}

void LiteHtmlWebView::placeFields() {
    for (auto& field : fields_) {
        if (!field.editor) continue;
        // Each editor covers its element's laid-out box, moved into view coordinates by the scroll
        // offset.
        Rect frame = rectOf(field.element->get_placement());
        frame.origin.y -= offsetY_;
        field.editor->setFrame(frame);
        // An element laid out with no area hides its editor, which returnIn then passes over.
        field.editor->setHidden(frame.size.width <= 0 || frame.size.height <= 0);
    }
}

std::vector<LiteHtmlWebView::Field> LiteHtmlWebView::fields() const {
    std::vector<Field> found;
    for (const auto& field : fields_)
        if (field.editor) found.push_back({attribute(field.element, "name"), field.editor->frame(), field.editor});
    return found;
}

// No script runs. After the "javascript:" prefix (11 characters) is removed, the rest is matched
// exactly against each form's data-script attribute, and the first match is submitted;
// "javascript:login()" submits a form with data-script="login()". The result is always empty.
std::string LiteHtmlWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    std::string call = script;
    if (call.rfind("javascript:", 0) == 0) call.erase(0, 11);
    if (!document_ || call.empty()) return "";
    std::vector<litehtml::element::ptr> forms;
    collect(document_->root(), [&](const auto& element) { return tagOf(element) == "form" && attribute(element, "data-script") == call; }, forms);
    if (!forms.empty()) submitForm(forms.front());
    return "";
}

void LiteHtmlWebView::returnIn(const litehtml::element::ptr& field) {
    // As a phone's keyboard does: Return moves on to the form's next field, and in its last field
    // sends the form, as a browser does.
    auto form = enclosingForm(field);
    if (!form) return;
    // The field must be one of fields_. The next field is the first later entry in the same form
    // whose editor is shown, so hidden inputs and zero-size fields are skipped.
    auto current = std::find_if(fields_.begin(), fields_.end(), [&](const FormField& f) { return f.element == field; });
    if (current == fields_.end()) return;
    auto next = std::find_if(current + 1, fields_.end(), [&](const FormField& f) {
        return f.editor && !f.editor->isHidden() && enclosingForm(f.element) == form;
    });
    if (next == fields_.end()) submitForm(form);
    else next->editor->becomeFirstResponder();
}

void LiteHtmlWebView::followKeyboard(std::optional<Rect> keyboard) {
    double inset = 0;
    // The inset is how far the keyboard's top reaches above the view's bottom: with a 600-point
    // view and the keyboard top converting to y = 400, it is 200. A keyboard below the view gives
    // 0, and the inset never exceeds the view's height.
    if (keyboard) inset = std::max(0.0, bounds().size.height - convertPointFromWindow(keyboard->origin).y);
    keyboardInset_ = std::min(inset, bounds().size.height);
    // Showing scrolls the focused field into sight. Hiding reapplies the offset, which clamps it
    // to the smaller limit that holds without the keyboard.
    if (keyboard) revealFocusedField();
    else setContentOffsetY(offsetY_);
}

void LiteHtmlWebView::revealFocusedField() {
    const Window* window = this->window();
    const View* focused = window ? window->firstResponder() : nullptr;
    // Nothing moves unless the focused view is one of this page's editors.
    if (!document_ || !focused) return;
    auto found = std::find_if(fields_.begin(), fields_.end(), [&](const FormField& f) { return f.editor.get() == focused; });
    if (found == fields_.end()) return;
    // The field and, below it, its form's button: the user types, then taps it.
    Rect wanted = rectOf(found->element->get_placement());
    if (auto form = enclosingForm(found->element)) {
        std::vector<litehtml::element::ptr> buttons;
        collect(form, isSubmitButton, buttons);
        if (!buttons.empty()) wanted = wanted.unionWith(borderBox(buttons.front()));
    }
    // The page moves up only as far as the button's bottom needs, so that as much of the page
    // above stays in sight (its heading); one scrolled past the field comes back with a margin.
    const double margin = 8, visible = bounds().size.height - keyboardInset_;
    const double top = wanted.minY() - margin;
    // Where both do not fit, the field comes first.
    const double bottom = std::min(wanted.maxY(), top + visible);
    // Example: with 400 points visible and offset 0, a field at 500–530 and a button at 540–570
    // give top 492 and bottom 570. Since 570 is past 400, the offset becomes 170; 492 is not above
    // 170, so it stays, and the pair shows at 330–400 in the view.
    double offset = offsetY_;
    if (bottom > offset + visible) offset = bottom - visible;
    if (top < offset) offset = top;
    // setContentOffsetY clamps the result to the scroll range and moves the editors with it.
    setContentOffsetY(offset);
}

// Tested before litehtml sees a tap, so submit buttons act here without going through litehtml.
// Returns false when no button inside a form contains the point.
bool LiteHtmlWebView::submitAt(Point point) {
    if (!document_) return false;
    std::vector<litehtml::element::ptr> buttons;
    collect(document_->root(), isSubmitButton, buttons);
    for (auto& button : buttons) {
        Rect frame = rectOf(button->get_placement());
        // Positions are turned from page into view coordinates by subtracting the scroll offset.
        frame.origin.y -= offsetY_;
        // The placement is the content box; the padding and border around it belong to the button.
        if (!frame.insetBy(-12, -8).contains(point)) continue;
        // A button outside any form is passed over, and the search goes on.
        if (auto form = enclosingForm(button)) {
            submitForm(form);
            return true;
        }
    }
    return false;
}

void LiteHtmlWebView::submitForm(const litehtml::element::ptr& form) {
    // An absent or empty action sends the form to the page's own address; the action is resolved
    // against the page base.
    const std::string action = resolve(attribute(form, "action").empty() ? baseURL_ : attribute(form, "action"), baseURL_);
    // A page sends its forms to its own server only.
    if (originOf(action).empty() || originOf(action) != originOf(baseURL_)) return;
    std::string encoded;
    // The query is built from fields_ in document order, leaving out fields of other forms and
    // fields without a name. An editor's current text wins over the value attribute, which is what
    // hidden inputs send.
    for (const auto& field : fields_) {
        if (enclosingForm(field.element) != form) continue;
        const std::string name = attribute(field.element, "name");
        if (name.empty()) continue;
        std::string value = attribute(field.element, "value");
        if (auto* line = dynamic_cast<TextField*>(field.editor.get())) value = line->text();
        else if (auto* area = dynamic_cast<TextView*>(field.editor.get())) value = area->text();
        // Pairs are joined with '&': fields q = abc and page = 2 give "q=abc&page=2".
        encoded += (encoded.empty() ? "" : "&") + formEncode(name) + "=" + formEncode(value);
    }
    // A focused editor inside this view gives up focus, so the keyboard leaves before the new page
    // comes.
    if (auto* window = this->window(); window && window->firstResponder() && window->firstResponder()->isDescendantOf(this))
        window->makeFirstResponder(nullptr);
    // Only a method of "post", in any letter case, posts; every other method sends a GET.
    if (lowercase(attribute(form, "method")) == "post") {
        fetch(HttpRequest::post(action, Bytes(encoded.begin(), encoded.end()),
                                {{"Content-Type", "application/x-www-form-urlencoded"}}),
              action);
    } else {
        const std::string target = action.substr(0, action.find('?')) + "?" + encoded;
        fetch(HttpRequest::get(target), target);
    }
}

// Only the first refresh meta element is read, and the delay before "url=" is ignored, so the
// target loads at once. Content "5; URL='next.html'" yields next.html once the quotes and spaces
// around it are stripped.
void LiteHtmlWebView::followRefresh() {
    if (!document_) return;
    std::vector<litehtml::element::ptr> metas;
    collect(document_->root(), [](const auto& element) {
        return tagOf(element) == "meta" && lowercase(attribute(element, "http-equiv")) == "refresh";
    }, metas);
    if (metas.empty()) return;
    const std::string content = attribute(metas.front(), "content");
    const auto at = lowercase(content).find("url=");
    if (at == std::string::npos) return;
    std::string url = content.substr(at + 4);
    while (!url.empty() && (url.front() == '\'' || url.front() == ' ')) url.erase(0, 1);
    while (!url.empty() && (url.back() == '\'' || url.back() == ' ')) url.pop_back();
    // The delegate sees the address as written, before resolution; only http and https targets are
    // then fetched.
    if (url.empty() || !shouldStart(url, WebNavigationType::Other)) return;
    const std::string target = resolve(url, baseURL_);
    if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) fetch(HttpRequest::get(target), target);
}

void LiteHtmlWebView::renderDocument() {
    // The width is truncated to whole points. Layout runs again only when that width changes or
    // renderedWidth_ has been reset to −1.
    const int width = static_cast<int>(bounds().size.width);
    if (!document_ || width <= 0 || width == renderedWidth_) return;
    document_->render(width);
    renderedWidth_ = width;
}

// A resize lays the page out again, then re-clamps the offset to the new content height and moves
// the editors.
void LiteHtmlWebView::layoutSubviews() {
    renderDocument();
    setContentOffsetY(offsetY_);
}

double LiteHtmlWebView::contentHeight() const { return document_ ? document_->height() : 0; }

void LiteHtmlWebView::setContentOffsetY(double offset) {
    // While the keyboard covers the view's bottom, the page's end scrolls up to the keyboard.
    const double limit = std::max(0.0, contentHeight() - (bounds().size.height - keyboardInset_));
    // Example: content 1000 high in a 600-point view gives a limit of 400. With a 200-point
    // keyboard inset the limit becomes 600, so the page's end can rise above the keyboard.
    offsetY_ = std::clamp(offset, 0.0, limit);
    placeFields();
    setNeedsDisplay();
}

void LiteHtmlWebView::draw(GraphicsContext& ctx, const Rect& rect) {
    // The base view draws first, then the page is laid out again if the width changed.
    WebView::draw(ctx, rect);
    renderDocument();
    if (!document_) return;
    ctx.save();
    // Page coordinates are shifted up by the scroll offset, so the clip is built in page
    // coordinates: the dirty rectangle is moved down by offsetY_ and widened by one point to cover
    // truncated fractions.
    ctx.translate(0, -offsetY_);
    litehtml::position clip(static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y + offsetY_),
                            static_cast<int>(rect.size.width) + 1, static_cast<int>(rect.size.height) + 1);
    // litehtml visits every element of the page on each draw; elements wholly outside the
    // rectangle are left out for this draw, so a frame costs what it shows, not the page's length.
    std::vector<litehtml::element::ptr> leftOut;
    leaveOutOfDraw(document_->root(), clip, leftOut);
    // drawing_ is set only during the document's draw, so text buffering and clipping in the
    // callbacks act only then. The hdc handed to litehtml is this same context.
    drawing_ = &ctx;
    document_->draw(reinterpret_cast<litehtml::uint_ptr>(&ctx), 0, 0, &clip);
    // The last buffered text run is drawn before the context goes away.
    flushText();
    drawing_ = nullptr;
    // Skip flags set for this draw are cleared again, so the next draw, layout and hit tests see
    // every element.
    for (auto& element : leftOut) element->skip(false);
    ctx.restore();
}

void LiteHtmlWebView::leaveOutOfDraw(const litehtml::element::ptr& parent, const litehtml::position& clip,
                                     std::vector<litehtml::element::ptr>& leftOut) {
    if (!parent) return;
    const size_t count = parent->get_children_count();
    for (size_t i = 0; i < count; ++i) {
        auto child = parent->get_child(static_cast<int>(i));
        // Elements already skipped are left alone and not added to leftOut, so they stay skipped
        // after the draw.
        if (!child || child->skip()) continue;
        // Positioned and floating boxes may be drawn away from where their parent flows.
        if (child->get_element_position() > litehtml::element_position_relative || child->get_float() != litehtml::float_none)
            continue;
        // Boxes that hold what they draw: blocks, list items, tables and words (an inline element
        // may run over several lines, of which its placement tells the first).
        const auto display = child->get_display();
        // Absolute, fixed and floating children are neither skipped nor walked into, so they
        // always draw. Anything that is not a whole box is walked into, so the words of an inline
        // element can still be left out one by one.
        const bool wholeBox = display == litehtml::display_block || display == litehtml::display_list_item ||
                              display == litehtml::display_table || display == litehtml::display_inline_text;
        if (wholeBox && !child->get_placement().does_intersect(&clip)) {
            child->skip(true);
            leftOut.push_back(child);
        } else {
            leaveOutOfDraw(child, clip, leftOut);
        }
    }
}

// An inline element has no box of its own: its frame is that of its words on its first line.
Rect LiteHtmlWebView::linkFrame(const litehtml::element::ptr& anchor) {
    // An anchor with an area of its own uses it.
    const litehtml::position own = anchor->get_placement();
    if (own.width > 0 && own.height > 0) return rectOf(own);
    std::optional<litehtml::position> line;
    std::function<void(const litehtml::element::ptr&)> visit = [&](const litehtml::element::ptr& element) {
        const size_t count = element->get_children_count();
        // Leaf elements are the words. The first one with an area sets the line, later ones with
        // the same top extend it to their right edge, and words on other lines are ignored; with
        // no such word the anchor's own placement is used.
        if (count == 0) {
            const litehtml::position box = element->get_placement();
            if (box.width <= 0 || box.height <= 0) return;
            if (!line) line = box;
            else if (box.y == line->y) line->width = std::max(line->right(), box.right()) - line->x;
            return;
        }
        for (size_t i = 0; i < count; ++i) visit(element->get_child(static_cast<int>(i)));
    };
    visit(anchor);
    return rectOf(line.value_or(own));
}

std::vector<LiteHtmlWebView::Link> LiteHtmlWebView::links() const {
    std::vector<Link> found;
    if (!document_ || !document_->root()) return found;
    // select_all takes a CSS selector. Anchors without an href are left out, and frames are in
    // view coordinates like the other accessors.
    for (auto& anchor : document_->root()->select_all("a")) {
        const char* href = anchor->get_attr("href");
        if (!href) continue;
        litehtml::tstring text;
        anchor->get_text(text);
        Rect frame = linkFrame(anchor);
        frame.origin.y -= offsetY_;
        found.push_back({href, text, frame});
    }
    return found;
}

std::vector<std::string> LiteHtmlWebView::textLines() const {
    std::vector<litehtml::element::ptr> words;
    // Leaves are the words and spaces as split_text produced them, in document order.
    if (document_) collect(document_->root(), [](const auto& element) { return element->get_children_count() == 0; }, words);
    // The words come in reading order: one left of the last, or wholly below its line, starts the next.
    std::vector<std::string> lines;
    int lastRight = 0, lineBottom = 0;
    for (const auto& word : words) {
        litehtml::tstring text;
        word->get_text(text);
        const litehtml::position at = word->get_placement();
        if (text.empty() || at.width <= 0) continue;
        // Example: after a word at x 0–30, y 0–16, one at x 30 on the same row joins the line; one
        // at x 0, y 18 starts a new line because 0 is left of 30. Pieces with no width are
        // skipped, and positions here are page coordinates.
        if (lines.empty() || at.x < lastRight || at.y >= lineBottom) {
            lines.emplace_back();
            lineBottom = at.y + at.height;
        }
        lines.back() += text;
        lastRight = at.x + at.width;
        lineBottom = std::max(lineBottom, at.y + at.height);
    }
    return lines;
}

std::vector<LiteHtmlWebView::Link> LiteHtmlWebView::buttons() const {
    std::vector<Link> found;
    if (!document_) return found;
    std::vector<litehtml::element::ptr> buttons;
    // Every <button> is listed, including type="button" ones that submit nothing; the address is
    // left empty.
    collect(document_->root(), [](const auto& element) { return tagOf(element) == "button"; }, buttons);
    for (auto& button : buttons) {
        litehtml::tstring text;
        button->get_text(text);
        Rect frame = rectOf(button->get_placement());
        frame.origin.y -= offsetY_;
        found.push_back({"", text, frame});
    }
    return found;
}

void LiteHtmlWebView::tapAt(Point point) {
    // A tap that submits a form goes no further.
    if (!document_ || submitAt(point)) return;
    litehtml::position::vector redraw;
    // litehtml gets page coordinates (the point moved down by the offset) and the client point
    // unchanged. A down and an up at once form a click, during which litehtml may call
    // on_anchor_click.
    const int x = static_cast<int>(point.x), y = static_cast<int>(point.y + offsetY_);
    document_->on_lbutton_down(x, y, static_cast<int>(point.x), static_cast<int>(point.y), redraw);
    document_->on_lbutton_up(x, y, static_cast<int>(point.x), static_cast<int>(point.y), redraw);
    if (!redraw.empty()) setNeedsDisplay();
}

void LiteHtmlWebView::touchesBegan(const TouchSet& touches) {
    if (touches.empty()) return;
    // Only the first touch is followed. Its start point and the offset at that moment are kept so
    // moves scroll relative to them.
    touchStart_ = (*touches.begin())->locationInView(this);
    offsetAtTouch_ = offsetY_;
    dragged_ = false;
}

void LiteHtmlWebView::touchesMoved(const TouchSet& touches) {
    if (touches.empty() || !touchStart_) return;
    Point now = (*touches.begin())->locationInView(this);
    // A move of more than 4 points makes the touch a drag for the rest of its life.
    if (std::abs(now.y - touchStart_->y) > 4) dragged_ = true;
    // The page follows the finger: starting at y = 300 with offset 100, a finger now at 250 gives
    // offset 150.
    if (dragged_) setContentOffsetY(offsetAtTouch_ - (now.y - touchStart_->y));
}

void LiteHtmlWebView::touchesEnded(const TouchSet& touches) {
    // A touch that never dragged is a tap at its end point.
    if (!touches.empty() && touchStart_ && !dragged_) tapAt((*touches.begin())->locationInView(this));
    touchStart_.reset();
}

// --- document container ---

litehtml::uint_ptr LiteHtmlWebView::create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                                unsigned int decoration, litehtml::font_metrics* fm) {
    (void)italic;
    // sans-serif and an empty face both become the empty family, leaving the choice to Font.
    std::string family = faceName ? faceName : "";
    if (family == "sans-serif" || family.empty()) family.clear();
    // Weights of 600 and above are bold; the italic style does not change the face.
    Font font(family, size, weight >= 600 ? FontWeight::Bold : FontWeight::Regular);
    if (fm) {
        auto metrics = font.metrics();
        // Ascent and descent are rounded up to whole points, and the x-height is taken as half the
        // size.
        fm->ascent = static_cast<int>(std::ceil(metrics.ascent));
        fm->descent = static_cast<int>(std::ceil(metrics.descent));
        fm->height = fm->ascent + fm->descent;
        fm->x_height = static_cast<int>(size * 0.5);
        // For italic or decorated text litehtml is told to draw spaces, so space pieces reach
        // draw_text, join the runs and get underlined with them.
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    // Font handles come from a counter and are never reused. The underline flag is kept with the
    // font for flushText.
    litehtml::uint_ptr id = nextFont_++;
    fonts_[id] = {font, (decoration & litehtml::font_decoration_underline) != 0};
    return id;
}

void LiteHtmlWebView::delete_font(litehtml::uint_ptr hFont) {
    // Every cached layout is dropped, not only those of this font.
    fonts_.erase(hFont);
    layouts_.clear();  // keys name fonts by number
}

const TextLayout& LiteHtmlWebView::layoutOf(litehtml::uint_ptr font, const char* text) {
    // The cache key is the font number, a 0x1F separator and the text: font 3 with "abc" gives
    // "3\x1fabc".
    std::string key = std::to_string(font);
    key += '\x1f';
    key += text;
    auto& layout = layouts_[key];
    if (!layout) {
        // The new entry is already in the map when the size is checked; clearing and calling again
        // creates it fresh in an empty cache. The returned reference lives until the cache is next
        // cleared.
        if (layouts_.size() > 20000) {  // a page of many words: start again rather than grow without end
            layouts_.clear();
            return layoutOf(font, text);
        }
        layout = std::make_unique<TextLayout>();
        // fonts_.at throws for an unknown font; the callers check the font first.
        layout->setFont(fonts_.at(font).font);
        layout->setText(text);
    }
    return *layout;
}

int LiteHtmlWebView::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    if (!text || !fonts_.count(hFont)) return 0;
    // The width is rounded up to whole points; null text or an unknown font measures 0.
    return static_cast<int>(std::ceil(layoutOf(hFont, text).size().width));
}

void LiteHtmlWebView::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                litehtml::web_color color, const litehtml::position& pos) {
    // Text is drawn only while draw has set drawing_; the hdc argument is not used.
    if (!text || !fonts_.count(hFont) || !drawing_) return;
    // Pieces merge into one run when they share font, row and colour, and each starts where the
    // last one ended: "Hello" at x 10, 40 wide, followed by " " at x 50 continues the same run.
    const bool continues = pending_ && pending_->font == hFont && pending_->y == pos.y && pending_->endX == pos.x &&
                           pending_->color.red == color.red && pending_->color.green == color.green &&
                           pending_->color.blue == color.blue && pending_->color.alpha == color.alpha;
    if (!continues) {
        flushText();
        pending_ = PendingRun{hFont, color, pos.x, pos.y, pos.x, {}};
    }
    pending_->text += text;
    // endX records where the run ends, which is where the next piece must start to join it and how
    // far an underline reaches.
    pending_->endX = pos.x + pos.width;
}

void LiteHtmlWebView::flushText() {
    // Every other drawing callback flushes first, so buffered text is painted before whatever
    // litehtml draws next, keeping the painting order.
    if (!pending_ || !drawing_) return;
    const PendingRun run = std::move(*pending_);
    // The run is taken out of pending_ before it is drawn.
    pending_.reset();
    auto found = fonts_.find(run.font);
    if (found == fonts_.end() || run.text.empty()) return;
    const TextLayout& layout = layoutOf(run.font, run.text.c_str());
    layout.draw(*drawing_, {double(run.x), double(run.y)}, colorOf(run.color));
    if (found->second.underline) {
        // The underline is a 1-point band 1.5 points below the ascent, running from the run's
        // start to its end.
        const double baseline = run.y + found->second.font.metrics().ascent + 1.5;
        drawing_->setFillColor(colorOf(run.color));
        drawing_->fillRect({{double(run.x), baseline}, {double(run.endX - run.x), 1}});
    }
}

void LiteHtmlWebView::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    flushText();
    auto& ctx = *reinterpret_cast<GraphicsContext*>(hdc);
    ctx.setFillColor(colorOf(marker.color));
    // The marker is painted as a filled ellipse in the marker's box and colour.
    ctx.fillEllipse(rectOf(marker.pos));
}

void LiteHtmlWebView::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
    // A picture's size in points is its size in the page's pixels; none until it has arrived.
    const auto picture = pictureFor(src, baseurl);
    // lround gives whole pixels. pictureArrived lays the page out again once the size is known.
    sz.width = picture ? static_cast<int>(std::lround(picture->size().width)) : 0;
    sz.height = picture ? static_cast<int>(std::lround(picture->size().height)) : 0;
}

void LiteHtmlWebView::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    flushText();
    auto& ctx = *reinterpret_cast<GraphicsContext*>(hdc);
    // Fully transparent colours are not filled.
    if (bg.color.alpha != 0) {
        ctx.setFillColor(colorOf(bg.color));
        ctx.fillRect(rectOf(bg.clip_box));
    }
    const auto picture = bg.image.empty() ? nullptr : pictureFor(bg.image.c_str(), bg.baseurl.c_str());
    if (!picture || bg.image_size.width <= 0 || bg.image_size.height <= 0) return;
    // One picture at the position, or tiled from there across and down the box as `repeat` says.
    const Rect tile{{double(bg.position_x), double(bg.position_y)}, {double(bg.image_size.width), double(bg.image_size.height)}};
    const bool across = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
    const bool down = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
    Rect area = rectOf(bg.clip_box);
    // Without repeat across, the painted area is limited to the tile's column, and without repeat
    // down, to its row. With no repeat at all it is just the tile inside the clip box.
    if (!across) area = area.intersection({{tile.minX(), area.minY()}, {tile.width(), area.height()}});
    if (!down) area = area.intersection({{area.minX(), tile.minY()}, {area.width(), tile.height()}});
    if (area.isEmpty()) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
    cairo_clip(cr);
    cairo_translate(cr, tile.x(), tile.y());
    // The surface is scaled from its pixel size to the tile size, so a 200-pixel-wide picture in a
    // 100-point tile is drawn at half size.
    cairo_scale(cr, tile.width() / cairo_image_surface_get_width(picture->surface()),
                tile.height() / cairo_image_surface_get_height(picture->surface()));
    cairo_set_source_surface(cr, picture->surface(), 0, 0);
    // With repeat, the pattern tiles from the tile's position in every direction, and the clip
    // keeps the tiles within the area.
    cairo_pattern_set_extend(cairo_get_source(cr), across || down ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
    cairo_paint(cr);
    cairo_restore(cr);
}

void LiteHtmlWebView::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& pos, bool) {
    flushText();
    auto& ctx = *reinterpret_cast<GraphicsContext*>(hdc);
    auto side = [&](const litehtml::border& border, Rect rect) {
        // Each visible side is filled as a solid band of its width. Top and bottom span the full
        // width and left and right the full height, so each corner is covered by two sides; radii
        // are not used.
        if (border.width <= 0 || border.style == litehtml::border_style_none || border.style == litehtml::border_style_hidden) return;
        ctx.setFillColor(colorOf(border.color));
        ctx.fillRect(rect);
    };
    const double x = pos.x, y = pos.y, w = pos.width, h = pos.height;
    side(borders.top, {{x, y}, {w, double(borders.top.width)}});
    side(borders.bottom, {{x, y + h - borders.bottom.width}, {w, double(borders.bottom.width)}});
    side(borders.left, {{x, y}, {double(borders.left.width), h}});
    side(borders.right, {{x + w - borders.right.width, y}, {double(borders.right.width), h}});
}

void LiteHtmlWebView::set_base_url(const litehtml::tchar_t* base_url) {
    // A <base> address is resolved against the current base; empty values are ignored.
    if (base_url && *base_url) baseURL_ = resolve(base_url, baseURL_);
}

void LiteHtmlWebView::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
    if (!url) return;
    const std::string written = url;
    // The delegate sees the href as written. Addresses with other schemes, such as jscall:, reach
    // only the delegate.
    if (!shouldStart(written, WebNavigationType::LinkClicked)) return;
    // Followed links load as the application's own load would.
    const std::string target = resolve(written, baseURL_);
    if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) fetch(HttpRequest::get(target), target);
}

void LiteHtmlWebView::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    // Works byte by byte through unsigned char; other transforms leave the text as it is.
    if (tt == litehtml::text_transform_uppercase) for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tt == litehtml::text_transform_lowercase) for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Style sheets of other files are not fetched.
void LiteHtmlWebView::import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) { text.clear(); }

void LiteHtmlWebView::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) {
    flushText();
    // Clips are counted even when nothing is drawing, so each del_clip pops its own set_clip. The
    // clip is rectangular, and the save pairs with del_clip's restore.
    clips_.push_back(pos);
    if (!drawing_) return;
    drawing_->save();
    drawing_->beginPath();
    drawing_->addRect(rectOf(pos));
    drawing_->clip();
}

void LiteHtmlWebView::del_clip() {
    flushText();
    // A del_clip with no clip left does nothing.
    if (clips_.empty()) return;
    clips_.pop_back();
    if (drawing_) drawing_->restore();
}

void LiteHtmlWebView::get_client_rect(litehtml::position& client) const {
    client.x = 0;
    // The client rectangle is the visible part in page coordinates, so it starts at the scroll
    // offset.
    client.y = static_cast<int>(offsetY_);
    client.width = static_cast<int>(bounds().size.width);
    client.height = static_cast<int>(bounds().size.height);
}

void LiteHtmlWebView::get_media_features(litehtml::media_features& media) const {
    // Media queries see a screen the size of the view at 96 dpi.
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = static_cast<int>(bounds().size.width);
    media.height = media.device_height = static_cast<int>(bounds().size.height);
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void LiteHtmlWebView::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                                 const std::function<void(const litehtml::tchar_t*)>& on_space) {
    // Each piece is a word with the spaces after it; every space is one of its own, as litehtml
    // collapses and breaks at them.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    // lineBreakPieces gives the text in pieces. Within each piece, every whitespace character is
    // reported on its own and each run of other characters as one word, so "ab  cd" in one piece
    // gives ab, space, space, cd. The strings passed live only for the callback.
    for (const std::string& piece : lineBreakPieces(text ? text : "")) {
        size_t at = 0;
        while (at < piece.size()) {
            if (isSpace(piece[at])) {
                on_space(std::string(1, piece[at]).c_str());
                ++at;
                continue;
            }
            size_t end = at;
            while (end < piece.size() && !isSpace(piece[end])) ++end;
            on_word(piece.substr(at, end - at).c_str());
            at = end;
        }
    }
}

void LiteHtmlWebView::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    // Language and culture are fixed, whatever the page declares.
    language = "zh";
    culture = "CN";
}

// --- pictures ---

std::string LiteHtmlWebView::pictureURL(const char* src, const char* baseurl) const {
    // An element's base is resolved against the page's base, and src against that; an empty src
    // gives "".
    if (!src || !*src) return "";
    return resolve(src, baseurl && *baseurl ? resolve(baseurl, baseURL_) : baseURL_);
}

std::shared_ptr<Image> LiteHtmlWebView::pictureFor(const char* src, const char* baseurl) const {
    // Null while loading, after a failure, and for addresses never asked for.
    auto found = pictures_.find(pictureURL(src, baseurl));
    return found == pictures_.end() ? nullptr : found->second.picture;
}

void LiteHtmlWebView::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    const std::string url = pictureURL(src, baseurl);
    // Each address is asked for once per page.
    if (url.empty() || pictures_.count(url)) return;
    // The entry is made before the checks below, so a refused address stays in pictures_ with no
    // load and no picture, and is not asked for again.
    PictureLoad& entry = pictures_[url];
    // Never comes: another kind of address, or one past the page's share.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
    // picturesAsked_ counts this page's requests against kMostPictures.
    if (picturesAsked_ == kMostPictures) return;
    ++picturesAsked_;
    std::weak_ptr<View> weakSelf = weak_from_this();
    // The page number and scale are taken now, on the calling thread, for use when the picture
    // comes back.
    const std::uint64_t page = page_;
    const double scale = DeviceProfile::current().scale;
    entry.load = ImageManager::shared().downloadImage(
        url, [weakSelf, page, url, scale](ImagePtr image, std::optional<Error>, ImageCacheType, bool) {
            auto arrive = [weakSelf, page, url](std::shared_ptr<Image> picture) {
                if (auto self = std::static_pointer_cast<LiteHtmlWebView>(weakSelf.lock())) self->pictureArrived(page, url, std::move(picture));
            };
            if (!image) {
                dispatchMain([arrive] { arrive(nullptr); });  // never while the page is being read
                return;
            }
            // Reading a picture (librsvg, gdk-pixbuf, Cairo) takes long enough to keep it off the
            // main thread, which the page's change then comes back to.
            DispatchQueue::global()->async([arrive, image, scale] {
                auto picture = imageFromData({reinterpret_cast<const char*>(image->bytes.data()), image->bytes.size()}, scale);
                dispatchMain([arrive, picture = std::move(picture)] { arrive(picture); });
            });
        });
}

void LiteHtmlWebView::pictureArrived(std::uint64_t page, const std::string& url, std::shared_ptr<Image> picture) {
    auto found = pictures_.find(url);
    // Results for an earlier page, or for an address no longer listed, are dropped.
    if (page != page_ || found == pictures_.end()) return;
    found->second.load.reset();
    if (picture) {
        const double pixels = double(cairo_image_surface_get_width(picture->surface())) * cairo_image_surface_get_height(picture->surface());
        // Each page has a pixel budget: a picture that would take the total over
        // kMostPicturePixels is discarded and counts as failed. A 1000 by 800 picture adds 800000.
        if (picturePixels_ + pixels > kMostPicturePixels) picture.reset();
        else picturePixels_ += pixels;
    }
    found->second.picture = std::move(picture);
    // One that failed keeps the box the page gave it.
    if (!found->second.picture || !document_) return;
    // Its size may be the one its box takes: the page is laid out again at the same width.
    renderedWidth_ = -1;
    renderDocument();
    // Re-clamps the offset for the new height and moves the editors to the new layout.
    setContentOffsetY(offsetY_);
}

void LiteHtmlWebView::dropPictures() {
    // Downloads still running are cancelled, and the page number moves on so any answer already on
    // its way is ignored.
    for (auto& [url, entry] : pictures_)
        if (entry.load) entry.load->cancel();
    pictures_.clear();
    ++page_;
    // The request count and the pixel budget start again for the next page.
    picturesAsked_ = 0;
    picturePixels_ = 0;
}

std::vector<LiteHtmlWebView::Picture> LiteHtmlWebView::pictures() const {
    std::vector<Picture> found;
    if (!document_) return found;
    std::vector<litehtml::element::ptr> images;
    collect(document_->root(), [](const auto& element) { return tagOf(element) == "img"; }, images);
    for (const auto& image : images) {
        // Addresses are resolved against the page's base only.
        const std::string url = pictureURL(image->get_attr("src"), nullptr);
        Rect frame = rectOf(image->get_placement());
        frame.origin.y -= offsetY_;
        auto entry = pictures_.find(url);
        auto state = PictureState::Failed;  // an address that is never asked for never comes
        // Loading while a load handle is held, and Shown once a picture is kept. An address whose
        // download came back empty reads as Failed.
        if (entry != pictures_.end() && entry->second.load) state = PictureState::Loading;
        if (entry != pictures_.end() && entry->second.picture) state = PictureState::Shown;
        found.push_back({url, frame, state});
    }
    return found;
}

}  // namespace zt
