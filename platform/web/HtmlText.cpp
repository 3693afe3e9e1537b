/*
 * Turns HTML into plain attributed text. gumbo parses the markup, and collect walks the tree depth
 * first, appending text nodes verbatim and line breaks around block elements and at <br>. Trailing
 * newlines and spaces are then trimmed, and the result carries no styling.
 */
#include "web/HtmlText.h"

#include <gumbo.h>

#include <string>

namespace zt {

namespace {

bool isBlock(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_LI: case GUMBO_TAG_TR: case GUMBO_TAG_H1:
    case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6:
    case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE: case GUMBO_TAG_TABLE: case GUMBO_TAG_UL: case GUMBO_TAG_OL:
        return true;
    default:
        return false;
    }
}

// Adds a newline only when the text so far is non-empty and does not already end in one. Nested
// blocks such as <div><p>x</p></div> therefore yield "x\n" once, and a leading block adds nothing.
void endLine(std::string& out) {
    if (!out.empty() && out.back() != '\n') out += '\n';
}

void collect(const GumboNode* node, std::string& out) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE) {
        out += node->v.text.text;
        return;
    }
    // Comments and other node kinds add nothing. The document node has no tag, so it is walked
    // without block breaks.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return;
    const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
    GumboTag tag = node->type == GUMBO_NODE_ELEMENT ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
    // These subtrees are dropped whole, text included.
    if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD) return;
    if (tag == GUMBO_TAG_BR) {
        out += '\n';
        return;
    }
    if (isBlock(tag)) endLine(out);
    for (unsigned i = 0; i < children->length; ++i) collect(static_cast<const GumboNode*>(children->data[i]), out);
    if (isBlock(tag)) endLine(out);
}

}  // namespace

AttributedString attributedStringFromHTML(std::string_view html) {
    if (html.empty()) return {};
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string text;
    collect(output->document, text);
    // The text is already copied into the string, so the tree can be freed before trimming.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return AttributedString(std::move(text));
}

}  // namespace zt
