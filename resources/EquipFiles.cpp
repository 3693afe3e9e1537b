// The screens of the interface file "EquipMain" besides the tab's root: the trading game, the
// stock-pick list, the good-news list and a good-news page. Each builds its views itself.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "equipment/EquipScreens.h"

namespace zt {

void registerEquipFiles() {
    registerForEveryScreenClass("EquipMain", "EquipOrvantisViewController",
                                [] { return std::make_shared<EquipOrvantisViewController>(); });
    registerForEveryScreenClass("EquipMain", "EquipGoodsViewController", [] { return std::make_shared<EquipGoodsViewController>(); });
    registerForEveryScreenClass("EquipMain", "EquipYRWNViewController", [] { return std::make_shared<EquipYRWNViewController>(); });
    registerForEveryScreenClass("EquipMain", "EquipYRWNDetailViewController",
                                [] { return std::make_shared<EquipYRWNDetailViewController>(); });
}

}  // namespace zt
