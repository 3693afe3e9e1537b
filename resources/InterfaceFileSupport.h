#pragma once
// Helpers of the interface files: registering a file under every screen class, and small view
// makers.

#include "screens/InterfaceFiles.h"
#include "screens/TableViewCell.h"
#include "ui/ScreenClass.h"
#include "views/Label.h"
#include "web/LiteHtmlWebView.h"

#include <functional>
#include <memory>
#include <string>

namespace zt {

// The file of the side menu and every screen reached from it.
inline constexpr const char* kMenuInterfaceFile = "Menu";

// Registers the screen under `fileName`, `fileName~p6` and `fileName~plus`.
inline void registerForEveryScreenClass(const std::string& fileName, const std::string& identifier,
                                        InterfaceFiles::Factory factory) {
    for (const char* suffix : {"", "~p6", "~plus"}) InterfaceFiles::registerScreen(fileName + suffix, identifier, factory);
}

// An entry of a file that holds one view (a row, a header): its screen's view is the view, which
// outlives the screen.
class ViewEntryScreen : public ViewController {
public:
    explicit ViewEntryScreen(std::function<std::shared_ptr<View>()> make) : make_(std::move(make)) {}

protected:
    void loadView() override { setView(make_()); }

private:
    std::function<std::shared_ptr<View>()> make_;
};

// Registers a file that holds one view under every screen class (loadFromNib finds it).
inline void registerViewFile(const std::string& name, std::function<std::shared_ptr<View>()> make) {
    registerForEveryScreenClass(name, "", [make] { return std::make_shared<ViewEntryScreen>(make); });
}

// A rectangle given for the base screen class, scaled to the current one.
inline Rect scaledRect(double x, double y, double width, double height) {
    return {{scaledSize(x), scaledSize(y)}, {scaledSize(width), scaledSize(height)}};
}

inline std::shared_ptr<Label> makeLabel(const Rect& frame, const std::string& text, const Font& font, const Color& color,
                                        TextAlignment alignment = TextAlignment::Left) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// The width the row files are laid out for on the base screen class (scaled for the others).
inline constexpr double kRowWidth = 320;

// A table row of `Cell`, `height` points high on the base screen class, its content view filling it.
template <class Cell>
std::shared_ptr<Cell> makeRowCell(double height) {
    auto cell = makeView<Cell>();
    cell->setFrame({0, 0, scaledSize(kRowWidth), scaledSize(height)});
    cell->contentView().setFrame(cell->bounds());
    return cell;
}

// A factory of table rows that makes each row from the entry of its identifier in `fileName` (a
// row registered with registerForEveryScreenClass and a ViewEntryScreen).
inline std::function<std::shared_ptr<TableViewCell>(const std::string&)> rowsOfFile(std::string fileName) {
    return [fileName = std::move(fileName)](const std::string& identifier) {
        return std::dynamic_pointer_cast<TableViewCell>(InterfaceFiles::instantiate(fileName, identifier)->view());
    };
}

// A screen that is one web page: its `webView` outlet fills the view, on white.
template <class Screen>
class WebPageScreen : public Screen {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *this->view();
        root.setBackgroundColor(Color::white());
        this->webView = std::make_shared<LiteHtmlWebView>(root.bounds());
        this->webView->setBackgroundColor(Color::white());
        this->webView->setAutoresizingMask(Autoresizing::FlexibleSize);
        root.addSubview(this->webView);
    }
};

}  // namespace zt
