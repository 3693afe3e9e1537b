#pragma once
// Kept so that older includes still build; the header now lives in services/.
#include "services/WifiStatus.h"
