#pragma once
// The settings screen's rows: which sections show rows for the current account.

#include "services/BaseViewModel.h"

namespace zt {

class SettingsViewModel : public BaseViewModel {
public:
    // Section 0: 3 rows; 1: 1 row; 2 (the account rows): 3 for a logged-in member; 3 (server debug):
    // 1 for the debug account; others none.
    int numberOfRowsInSection(int section) const;
};

}  // namespace zt
