/*
 * Formats a commentary item for its row: its HHMMSS time as hours and minutes, and its text
 * restyled in the row's font and line spacing.
 */
#include "market/news/ExplainFormat.h"

#include "ui/FontCustom.h"

#include <cstdio>

namespace zt {

std::string explainTimeText(std::int32_t time) {
    if (time < 0) return "";
    // Dividing by 100 drops the seconds, so 143059 becomes 1430 and prints as "14" and "30".
    int hoursAndMinutes = time / 100;
    char text[24];
    std::snprintf(text, sizeof text, "%02d:%02d", hoursAndMinutes / 100, hoursAndMinutes % 100);
    return text;
}

AttributedString explainContentText(const AttributedString& content) {
    AttributedString text = content;
    TextAttributes style(S7Font());
    style.lineSpacing = 5;
    text.addAttributes(0, text.length(), style);
    return text;
}

}  // namespace zt
