// The landscape intraday chart's five-level bid/ask panel: asks 5 to 1, the latest price with its
// change, bids 1 to 5.
#include "charts/KLineFormat.h"
#include "charts/MiniKLineView.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "views/Label.h"

#include <cstdio>

namespace zt {

void MiniKLineView::addBuySellFiveDate() {
    const KLineModel* m = currentModel_.get();
    const double previous = m ? m->previousValue() : 0;
    const double W = frame().width(), h = frame().height();
    const double c = (h - scaledSize(18)) / 2, r = c / 5;
    const double boxWidth = W - layout_.bottomWidth - scaledSize(8), boxLeft = W - boxWidth;
    const double boxTops[3] = {0, c, c + scaledSize(18)};
    const double boxHeights[3] = {c, scaledSize(18), c};
    std::shared_ptr<View> boxes[3];
    for (int b = 0; b < 3; ++b) {
        boxes[b] = std::make_shared<View>(Rect{{boxLeft, boxTops[b]}, {boxWidth, boxHeights[b]}});
        boxes[b]->setBackgroundColor(B3ColorNew());
        boxes[b]->setBorderWidth(0.5);
        boxes[b]->setBorderColor(B5ColorNew());
        addSubview(boxes[b]);
        panel_.push_back(boxes[b]);
    }
    // The panel's labels are those of the previous pass, taken in the same order: a text that has
    // not changed keeps its laid-out text.
    panelLabels_.beginPass();
    auto label = [&](View& box, const std::string& text, const Color& color,
                     TextAlignment alignment = TextAlignment::Left) {
        auto l = panelLabels_.take(text, S2FontNew(), color);
        l->setTextAlignment(alignment);
        l->setFrame({{0, 0}, l->sizeThatFits({1e6, 1e6})});
        box.addSubview(l);
        panel_.push_back(l);
        return l;
    };
    // A book of fewer than 20 values shows its missing levels as absent, never reads past its end.
    const std::vector<uint32_t>* book = m && m->pbarray() ? &*m->pbarray() : nullptr;
    auto value = [&](size_t i) -> std::optional<uint32_t> {
        if (!book || i >= book->size()) return std::nullopt;
        return (*book)[i];
    };
    auto priceCell = [&](View& box, double top, std::optional<uint32_t> v) {
        std::string text = v ? getFivePriceString(*v) : "";
        if (text.empty() || text == "0.00") text = "--";
        const Color color = text == "--" ? T3ColorNew() : priceColor(readFloat(text), previous);
        auto l = label(box, text, color);
        l->setFrame({{scaledSize(32), top}, l->frame().size});
    };
    auto volumeCell = [&](View& box, double top, std::optional<uint32_t> v) {
        std::string text = v ? getFiveAmountString(*v) : "";
        if (text == "0") text = "--";
        auto l = label(box, text, T3ColorNew(), TextAlignment::Right);
        l->setFrame({{boxWidth - scaledSize(10) - l->frame().width(), top}, l->frame().size});
    };
    for (int k = 0; k < 5; ++k) {
        const double top = k * r + scaledSize(3);
        char name[32];
        std::snprintf(name, sizeof name, "卖 %d", 5 - k);
        auto askName = label(*boxes[0], name, T3ColorNew());
        askName->setFrame({{scaledSize(5), top}, askName->frame().size});
        priceCell(*boxes[0], top, value(k));
        volumeCell(*boxes[0], top, value(k + 10));
        std::snprintf(name, sizeof name, "买 %d", k + 1);
        auto bidName = label(*boxes[2], name, T3ColorNew());
        bidName->setFrame({{scaledSize(5), top}, bidName->frame().size});
        priceCell(*boxes[2], top, value(k + 5));
        volumeCell(*boxes[2], top, value(k + 15));
    }

    const double middleHeight = boxHeights[1];
    auto centred = [&](Label& l, double x) { l.setFrame({{x, (middleHeight - l.frame().height()) / 2}, l.frame().size}); };
    auto now = label(*boxes[1], "现价", T3ColorNew());
    centred(*now, scaledSize(5));
    // The latest price: the last minute's price at two decimals ("0.00" without a minute).
    const bool haveRows = m && !m->miniData().empty();
    const float last = haveRows ? m->miniData().back().values[1] : 0.0f;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(last));
    const double p = readFloat(buf);
    const Color color = m ? priceColor(p, previous) : T2Color();
    auto latest = label(*boxes[1], buf, color);
    centred(*latest, scaledSize(32));

    // No previous close, no change (rather than "inf%" or "nan%"); nothing before a model.
    auto change = panelLabels_.take(!m ? "" : getRatio(changeRatio(p, previous)), S3FontNew(), color);
    change->setTextAlignment(TextAlignment::Right);
    change->setAdjustsFontSizeToFitWidth(true);
    const double changeHeight = change->sizeThatFits({1e6, 1e6}).height;
    change->setFrame({{W - scaledSize(2) - scaledSize(40), boxTops[1] + (middleHeight - changeHeight) / 2},
                      {scaledSize(40), changeHeight}});
    addSubview(change);
    panel_.push_back(change);
}

}  // namespace zt
