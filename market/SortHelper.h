#pragma once
// Turns a row of column-title labels into sort buttons. The owner registers each label once; a tap
// changes the label's text and colour and tells the delegate which column (the label's tag) to sort
// by and how. The helper sorts nothing itself.
//
// Modes (sortHelperType):
//   0  toggle: "↑" or "↓" appended to the tapped title, reversing on every further tap;
//   1  highlight only: the tapped title is coloured, always descending; taps are ignored while the
//      community's portfolio list is loading;
//   2  three states: no arrow -> "↓" -> "↑" -> no arrow.

#include "graphics/Color.h"
#include "views/Label.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zt {

class SortHelperDelegate {
public:
    virtual ~SortHelperDelegate() = default;
    // sortType: 0 no sort, 1 ascending, 2 descending.
    virtual void doSortTitle(std::int64_t tag, std::int64_t sortType) = 0;
};

inline constexpr const char* kSortArrowUp = "↑";
inline constexpr const char* kSortArrowDown = "↓";

class SortHelper : public std::enable_shared_from_this<SortHelper> {
public:
    SortHelper();

    std::int64_t sortHelperType() const { return sortHelperType_; }
    void setSortHelperType(std::int64_t type) { sortHelperType_ = type; }
    const Color& selectedColor() const { return selectedColor_; }
    void setSelectedColor(const Color& color) { selectedColor_ = color; }
    const std::optional<Color>& defaultColor() const { return defaultColor_; }
    void setDefaultColor(const Color& color) { defaultColor_ = color; }
    void setDelegate(std::weak_ptr<SortHelperDelegate> delegate) { delegate_ = std::move(delegate); }

    // Registers a label (modes 0 to 2; any other mode ignores it). In mode 0 a default column shows
    // its arrow at once ("↑" when `raise`); in mode 1 a default column is highlighted.
    void addSortItem(const std::shared_ptr<Label>& label, bool isDefault, bool raise);

    const std::vector<std::shared_ptr<Label>>& titleArray() const { return titleArray_; }
    const std::shared_ptr<Label>& preLabel() const { return preLabel_; }
    void setPreLabel(std::shared_ptr<Label> label) { preLabel_ = std::move(label); }
    bool isRaise() const { return isRaise_; }
    void setIsRaise(bool raise) { isRaise_ = raise; }

    // The tap handlers of the three modes, acting on the tapped label.
    void doNormalSort(Label& label);
    void doHighlightedSort(Label& label);
    void doSeniorSort(Label& label);

private:
    void tell(std::int64_t tag, std::int64_t sortType);
    // Every registered label but `except` back to the default colour, without arrows.
    void resetOthers(const Label& except);
    std::shared_ptr<Label> registered(const Label& label) const;

    std::vector<std::shared_ptr<Label>> titleArray_;
    bool isRaise_ = false;
    std::shared_ptr<Label> preLabel_;
    std::weak_ptr<SortHelperDelegate> delegate_;
    Color selectedColor_;
    std::optional<Color> defaultColor_;
    std::int64_t sortHelperType_ = 0;
};

// The title without either arrow.
std::string removeSortArrows(std::string text);

}  // namespace zt
