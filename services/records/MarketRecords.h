#pragma once
// Records of the live commentary and of a security's assessment, filled by the reply parsers.

#include "graphics/AttributedString.h"
#include "services/records/RecordProperty.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zt {

// One entry of the live commentary.
class ExplainBean {
    ZT_RECORD_PROPERTY(std::int32_t, explainId, ExplainId, 0)
    ZT_RECORD_PROPERTY(std::int32_t, time, Time, 0)
    ZT_RECORD_PROPERTY(std::string, author, Author, {})
    // The entry's HTML as rich text.
    ZT_RECORD_PROPERTY(AttributedString, content, Content, {})
};
using ExplainBeanPtr = std::shared_ptr<ExplainBean>;

// One section of a security's assessment.
class AssessBean {
    ZT_RECORD_PROPERTY(std::string, title, Title, {})
    ZT_RECORD_PROPERTY(std::string, content, Content, {})
};
using AssessBeanPtr = std::shared_ptr<AssessBean>;

}  // namespace zt
