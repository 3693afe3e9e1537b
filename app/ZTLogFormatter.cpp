/*
 * Builds a console line from a log message: the level's flag picks a fixed-width prefix, and the
 * function, the line number and the text follow it.
 */
#include "ZTLogFormatter.h"

namespace zt {

const char* ZTLogFormatter::prefix(int levelFlag) {
    switch (levelFlag) {
        case 1: return "[ERROR] >  ";
        case 2: return "[WARN]  >  ";
        case 4: return "[INFO]  >  ";
        case 8: return "[DEBUG] >  ";
        default: return "[VBOSE] >  ";
    }
}

std::string ZTLogFormatter::formatLogMessage(const LogMessage& message) const {
    return std::string(prefix(static_cast<int>(message.level))) + "[" + message.function + "][line " +
           std::to_string(message.line) + "] " + message.text;
}

}  // namespace zt
