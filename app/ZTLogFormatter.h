#pragma once
// The console log line of the application: level prefix, function, line and message,
// "[INFO]  >  main[line 12] text".

#include "foundation/Log.h"

#include <string>

namespace zt {

class ZTLogFormatter {
public:
    std::string formatLogMessage(const LogMessage& message) const;

    // The eleven-character prefix of a level flag ("[VBOSE] >  " for any flag not listed).
    static const char* prefix(int levelFlag);
};

}  // namespace zt
