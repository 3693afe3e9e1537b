#pragma once
// Checks of what the comment service receives from outside: the address a relay request names and
// the text of a comment, which travels as Base64 of its UTF-8 bytes.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zt::server {

inline constexpr size_t kMaxCommentAddress = 8 * 1024;
inline constexpr size_t kMaxCommentCharacters = 140;
inline constexpr size_t kMaxCommentLines = 5;
// Combining marks on one character: enough for any script's accents and keycaps, too few to pile
// a character over the lines around it.
inline constexpr size_t kMaxCombiningMarks = 4;

struct CommentCall {
    std::string operation;                     // "mobilecommentlist", ...
    std::map<std::string, std::string> query;  // percent-decoded; "+" stays "+"
};

// The call that `url` names when it lies under `base` (which ends in "/motif/"), names a known
// operation, is at most 8 KiB long and has a well-formed query; nothing otherwise.
std::optional<CommentCall> parseCommentCall(std::string_view url, std::string_view base);

struct CommentTextCheck {
    std::optional<std::string> text;  // the decoded text when it is acceptable
    std::string refusal;              // why not, for the user
};

// Decodes and checks a posted text: Base64 of valid UTF-8 whose CR LF, CR and NEL become LF, with
// at least one visible character, at most 140 characters in at most 5 lines (LF, U+2028 and U+2029
// each end one), no more than 4 combining marks on a character (a grapheme cluster once the
// characters that draw nothing, format characters among them, are left out), no other control
// characters (C0, DEL, C1), no bidirectional controls, no image markup. The text kept is the one
// with LF line ends.
CommentTextCheck checkCommentText(std::string_view base64);

}  // namespace zt::server
