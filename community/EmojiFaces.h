#pragma once
// The community's faces: the face list (35 codes in grid order, the last five blank), the face
// pattern and image list the labels use, and the conversion of face image tags in stored texts.

#include <string>
#include <vector>

namespace zt {

// "[大笑]" … "[闭嘴]", then five empty entries; face image number N is entry N (from 1).
const std::vector<std::string>& emojiKeyList();

// A face code: square brackets around ASCII letters, digits or CJK ideographs.
inline constexpr const char* kFaceCodePattern = "\\[[a-zA-Z0-9\\u4e00-\\u9fa5]+\\]";
inline constexpr const char* kFaceImageListName = "expressionImage_custom.plist";

// Replaces each image tag whose file name is "/N.png" (N from 1 to 35) by face N of `emojiKey`
// (every identical tag at once; 31 to 35 vanish). Other tags stay as written. The tag pattern runs
// under a match time limit, so a hostile text cannot stall the caller.
std::string convertFaceTags(const std::string& text, const std::vector<std::string>& emojiKey);

}  // namespace zt
