#pragma once
// A mark the string table puts before every text it gives, for tests that look for texts shown
// without going through the table (StringTable.h). Empty: no mark.

#include <string>

namespace zt {

void setStringTableMark(std::string mark);

}  // namespace zt
