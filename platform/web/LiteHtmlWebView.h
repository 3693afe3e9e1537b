#pragma once
// The web view that draws pages: litehtml lays out HTML and CSS, this view is its document
// container (Pango text, Cairo boxes and borders through the graphics context). Pages scroll
// vertically by dragging; a tap on a link asks the delegate ("link clicked", the address as the
// page wrote it) and, when allowed, loads it. No script runs.
//
// Pictures (<img> and background images of http and https addresses, relative ones against the
// page's base) come through the shared image manager, its HTTP client and cache, and are decoded
// off the main thread; each one that arrives lays the page out again. One that fails keeps the box
// the page gave it, empty; so do those past the page's share (kMostPictures asked, kMostPicturePixels
// kept).
//
// Forms: each <input> (text, tel, email, password) and <textarea> is edited in a native field laid
// over its box. A form is sent the way a page's own script sends one, without leaving the page
// (so the delegate is not asked): by a tap on one of its buttons (any <button> but type "button"),
// or by evaluating the script text the form names in its "data-script" attribute. It goes to its
// "action" on the page's own origin only (GET with a query, or POST with a form-encoded body),
// with load start and finish reported as for a load, and the answer takes the page's place. A
// page's <meta http-equiv="refresh" content="0; url=..."> is followed at once, as a navigation the
// page starts itself ("other"): this is how a page that ran no script reports back. Return in a
// form's last field sends the form.
//
// While the keyboard covers the view's bottom, the page scrolls up to the keyboard's top, and the
// field being edited comes into sight above it together with its form's button.

#include "web/WebView.h"

#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/TextLayout.h"
#include "network/HttpClient.h"
#include "network/ImageManager.h"
#include "signals/Disposable.h"

#include <litehtml/litehtml.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class GraphicsContext;

class LiteHtmlWebView : public WebView, private litehtml::document_container {
public:
    explicit LiteHtmlWebView(const Rect& frame = {});
    ~LiteHtmlWebView() override;

    void loadRequest(const std::string& url) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    // Sends the form whose "data-script" is `script` (a leading "javascript:" aside); always "".
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override;

    // Scrolling: the offset of the page's top, within 0 and contentHeight() - height.
    double contentOffsetY() const { return offsetY_; }
    void setContentOffsetY(double offset);
    double contentHeight() const;

    // The links of the page with their frames in this view's coordinates (at the current offset).
    struct Link {
        std::string href;
        std::string text;
        Rect frame;
    };
    std::vector<Link> links() const;
    // The page's buttons (href empty), the same way.
    std::vector<Link> buttons() const;
    // The page's edit fields by their "name", with their frames in this view's coordinates.
    struct Field {
        std::string name;
        Rect frame;
        std::shared_ptr<View> editor;  // a TextField, or a TextView for a <textarea>
    };
    std::vector<Field> fields() const;
    // What a tap at `point` (view coordinates) does.
    void tapAt(Point point);
    // How much of the view's bottom the keyboard covers (0 while it is away).
    double keyboardInset() const { return keyboardInset_; }
    // The page's text as laid out, one string per line from the top (a line's words in order).
    std::vector<std::string> textLines() const;
    // The page's <img> elements: the address each loads from, its frame in this view's
    // coordinates, and where its picture stands.
    enum class PictureState { Loading, Shown, Failed };
    static constexpr std::size_t kMostPictures = 200;
    static constexpr double kMostPicturePixels = 64.0 * 1024 * 1024;
    struct Picture {
        std::string url;
        Rect frame;
        PictureState state = PictureState::Loading;
    };
    std::vector<Picture> pictures() const;

    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;

private:
    void showDocument(const std::string& html);
    void renderDocument();
    // GETs or POSTs `request`, then shows its answer as the page at `url`.
    void fetch(HttpRequest request, const std::string& url);
    // Native editors for the page's fields, made once per document, placed after each layout.
    void makeFields();
    void placeFields();
    void submitForm(const litehtml::element::ptr& form);
    void returnIn(const litehtml::element::ptr& field);
    // The keyboard's frame in window coordinates as it will stand, or none when it goes away.
    void followKeyboard(std::optional<Rect> keyboard);
    // Scrolls the focused field and its form's button above the keyboard.
    void revealFocusedField();
    // The submit button under `point` (view coordinates), with its form; false when none.
    bool submitAt(Point point);
    void followRefresh();
    // Pictures: the address of `src` as the page (or a style sheet at `baseurl`) wrote it; the
    // decoded picture once there; its arrival (none: it failed) for the document `page`.
    std::string pictureURL(const char* src, const char* baseurl) const;
    std::shared_ptr<Image> pictureFor(const char* src, const char* baseurl) const;
    void pictureArrived(std::uint64_t page, const std::string& url, std::shared_ptr<Image> picture);
    void dropPictures();

    // litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                   const litehtml::position& pos) override;
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 15; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x, bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    // Words as the line-breaking rules cut them: a Chinese line never starts with "，" or "）".
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override;

    struct FontEntry {
        Font font;
        bool underline = false;
    };
    // The laid-out text of a word in a font, made once and reused by every measure and frame.
    const TextLayout& layoutOf(litehtml::uint_ptr font, const char* text);
    // litehtml hands text over a word (and a CJK character) at a time; words that follow each
    // other on a line in one font and colour are drawn as one run.
    struct PendingRun {
        litehtml::uint_ptr font = 0;
        litehtml::web_color color;
        int x = 0, y = 0, endX = 0;
        std::string text;
    };
    void flushText();
    static Rect linkFrame(const litehtml::element::ptr& anchor);
    // Marks the elements under `parent` that lie wholly outside `clip` as skipped (added to
    // `leftOut`, for the caller to restore).
    static void leaveOutOfDraw(const litehtml::element::ptr& parent, const litehtml::position& clip,
                               std::vector<litehtml::element::ptr>& leftOut);
    std::optional<PendingRun> pending_;
    std::unordered_map<std::string, std::unique_ptr<TextLayout>> layouts_;
    std::map<litehtml::uint_ptr, FontEntry> fonts_;
    litehtml::uint_ptr nextFont_ = 1;
    litehtml::document::ptr document_;
    std::string baseURL_;
    double offsetY_ = 0;
    int renderedWidth_ = -1;
    std::vector<litehtml::position> clips_;
    GraphicsContext* drawing_ = nullptr;  // only during draw()
    DisposablePtr load_;
    struct FormField {
        litehtml::element::ptr element;
        std::shared_ptr<View> editor;  // none for a hidden field
    };
    std::vector<FormField> fields_;
    std::optional<Point> touchStart_;
    double offsetAtTouch_ = 0;
    bool dragged_ = false;
    double keyboardInset_ = 0;
    std::vector<std::uint64_t> keyboardObservers_;
    struct PictureLoad {
        std::shared_ptr<ImageOperation> load;  // none once settled
        std::shared_ptr<Image> picture;        // none while loading, or when it failed
    };
    std::map<std::string, PictureLoad> pictures_;  // by address, for the document shown
    std::uint64_t page_ = 0;                       // counts the documents shown
    std::size_t picturesAsked_ = 0;                // of the document shown
    double picturePixels_ = 0;                     // kept for the document shown
};

}  // namespace zt
