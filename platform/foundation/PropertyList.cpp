/*
 * Collects the string entries of an XML property list's root dictionary using expat's callbacks.
 * The three handlers share one Reader through expat's user data: startElement pushes each element
 * name, characterData gathers text, and endElement pairs a <key> with the value element after it
 * before popping. readStringDictionaryFile only loads a file's bytes and passes them to
 * readStringDictionary.
 */
#include "PropertyList.h"

#include <expat.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace zt {

namespace {

// Follows the element path: only <key> and <string> directly under the root <dict> count.
struct Reader {
    std::vector<std::string> path;
    // Text of the current element only, cleared at every start and end tag.
    std::string characters;
    std::optional<std::string> key;
    bool sawDictionary = false;
    std::map<std::string, std::string> entries;

    bool inRootDictionary() const {
        // Depth 3 means the element lies directly inside the root <dict>; anything deeper is
        // ignored.
        return path.size() == 3 && path[0] == "plist" && path[1] == "dict";
    }
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char**) {
    auto& reader = *static_cast<Reader*>(data);
    reader.path.emplace_back(name);
    reader.characters.clear();
    if (reader.path.size() == 2 && reader.path[0] == "plist" && reader.path[1] == "dict") reader.sawDictionary = true;
}

void XMLCALL endElement(void* data, const XML_Char* name) {
    auto& reader = *static_cast<Reader*>(data);
    if (reader.inRootDictionary()) {
        std::string_view element(name);
        if (element == "key") {
            reader.key = reader.characters;
        } else {
            // Any value element uses up the key, so <key>n</key><integer>1</integer> leaves no
            // entry; a repeated key keeps its last string.
            if (element == "string" && reader.key) reader.entries[*reader.key] = reader.characters;
            reader.key.reset();
        }
    }
    reader.path.pop_back();
    reader.characters.clear();
}

void XMLCALL characterData(void* data, const XML_Char* text, int length) {
    static_cast<Reader*>(data)->characters.append(text, static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::map<std::string, std::string>> readStringDictionary(std::string_view xml) {
    Reader reader;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return std::nullopt;
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characterData);
    bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // An empty root <dict> still gives an empty map rather than nothing.
    if (!ok || !reader.sawDictionary) return std::nullopt;
    return std::move(reader.entries);
}

std::optional<std::map<std::string, std::string>> readStringDictionaryFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return readStringDictionary(content.str());
}

}  // namespace zt
