#pragma once
// The footer of the lists that grow at their foot (market news, live commentary): a grey label with
// a loading or no-data text while the list is empty, else a plain button "点击加载更多" bound to the
// list's load-more command (disabled while the command runs).

#include "signals/Command.h"
#include "signals/Disposable.h"
#include "views/View.h"

#include <memory>
#include <string>

namespace zt {

// `binding` holds the button's binding until the next footer replaces it.
std::shared_ptr<View> makeLoadMoreFooter(const Rect& frame, bool listEmpty, const std::string& emptyMessage,
                                         const Command<Unit, Unit>& loadMore, SerialDisposable& binding);

}  // namespace zt
