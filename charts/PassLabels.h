#pragma once
// The labels a chart's display pass puts up, kept from one pass to the next. The pass takes them in
// the same order each time, so a label whose text has not changed keeps its shaped text layout
// instead of being built and measured again; and the value bar labels a chart empties for each model.
#include "views/Label.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

// The value bar's labels at `frames`, emptied in `font` and `colors` (one per label): those of the
// last model while the bar keeps its size, new ones otherwise.
inline void emptyValueBarLabels(View& bar, std::vector<std::shared_ptr<Label>>& labels, const std::vector<Rect>& frames,
                                const Font& font, const std::vector<Color>& colors) {
    bool same = labels.size() == frames.size();
    for (size_t j = 0; same && j < frames.size(); ++j) same = labels[j]->frame() == frames[j] && labels[j]->superview() == &bar;
    if (!same) {
        for (auto& l : labels) l->removeFromSuperview();
        labels.clear();
        for (const Rect& f : frames) {
            labels.push_back(std::make_shared<Label>(f));
            bar.addSubview(labels.back());
        }
    }
    for (size_t j = 0; j < labels.size(); ++j) {
        labels[j]->setText("");
        labels[j]->setFont(font);
        labels[j]->setTextColor(colors[j]);
    }
}

class PassLabels {
public:
    // The next pass hands out the kept labels again, from the first.
    void beginPass() { next_ = 0; }

    // A label with `text` in `font` and `color`, not yet placed; the caller frames and adds it.
    std::shared_ptr<Label> take(const std::string& text, const Font& font, const Color& color) {
        if (next_ == labels_.size()) labels_.push_back(std::make_shared<Label>());
        std::shared_ptr<Label> l = labels_[next_++];
        l->setFont(font);
        l->setTextColor(color);
        l->setText(text);
        return l;
    }

private:
    std::vector<std::shared_ptr<Label>> labels_;
    size_t next_ = 0;
};

}  // namespace zt
