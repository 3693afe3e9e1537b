/*
 * Keeps unrecognised fields as (field number, values) pairs in a vector sorted by number and found
 * by binary search. Reading sorts each tag by its wire type into the matching list of its number,
 * recursing into groups. Writing, sizing, description and hashing all walk numbers in ascending
 * order and, within a number, the lists in one fixed order, which keeps serializedSize and
 * serializeTo in step byte for byte.
 */
#include "protobuf/UnknownFieldSet.h"

#include <algorithm>
#include <cstdio>

#include "protobuf/CodedInputStream.h"
#include "protobuf/CodedOutputStream.h"
#include "protobuf/RawEncoding.h"

namespace zt {

namespace {

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Order-sensitive fold that wraps on overflow: combine(combine(7, 1), 2) is 6760, while
// combine(combine(7, 2), 1) is 6790.
size_t combine(size_t hash, size_t value) { return hash * 31 + value; }

// Quote, backslash and newline get backslash escapes; other control bytes and DEL get three octal
// digits, so a tab (9) prints as \011; bytes above 0x7F are copied as is.
void describeBytes(std::string& out, std::string_view bytes) {
    out += '"';
    for (unsigned char c : bytes) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // A backslash, three digits and the terminator; bytes here are at most 0x7F,
                    // octal 177.
                    char octal[5];
                    std::snprintf(octal, sizeof octal, "\\%03o", c);
                    out += octal;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

}  // namespace

UnknownField::UnknownField() = default;
UnknownField::UnknownField(const UnknownField&) = default;
UnknownField::UnknownField(UnknownField&&) noexcept = default;
UnknownField& UnknownField::operator=(const UnknownField&) = default;
UnknownField& UnknownField::operator=(UnknownField&&) noexcept = default;
UnknownField::~UnknownField() = default;

// Appends each of the other's lists after this one's, so repeated values stay and reading order is
// kept.
void UnknownField::mergeFrom(const UnknownField& other) {
    append(varints, other.varints);
    append(fixed32s, other.fixed32s);
    append(fixed64s, other.fixed64s);
    append(lengthDelimited, other.lengthDelimited);
    append(groups, other.groups);
}

// Lists compare in order, so the same values met in another order make fields unequal.
bool operator==(const UnknownField& a, const UnknownField& b) {
    return a.varints == b.varints && a.fixed32s == b.fixed32s && a.fixed64s == b.fixed64s &&
           a.lengthDelimited == b.lengthDelimited && a.groups == b.groups;
}

// Binary search on the sorted vector; null when the number is absent.
const UnknownField* UnknownFieldSet::field(uint32_t number) const {
    auto it = std::lower_bound(fields_.begin(), fields_.end(), number,
                               [](const auto& entry, uint32_t n) { return entry.first < n; });
    return it != fields_.end() && it->first == number ? &it->second : nullptr;
}

UnknownField& UnknownFieldSet::mutableField(uint32_t number) {
    auto it = std::lower_bound(fields_.begin(), fields_.end(), number,
                               [](const auto& entry, uint32_t n) { return entry.first < n; });
    // Inserting at the search position keeps fields_ sorted, but it invalidates references
    // returned earlier.
    if (it == fields_.end() || it->first != number) it = fields_.insert(it, {number, UnknownField{}});
    return it->second;
}

bool UnknownFieldSet::mergeFieldFrom(uint32_t tag, CodedInputStream& input) {
    uint32_t number = wire::tagFieldNumber(tag);
    switch (wire::tagWireType(tag)) {
        case wire::kVarint:
            mutableField(number).varints.push_back(input.readRawVarint64());
            return true;
        case wire::kFixed64:
            mutableField(number).fixed64s.push_back(input.readRawLittleEndian64());
            return true;
        case wire::kLengthDelimited:
            mutableField(number).lengthDelimited.emplace_back(input.readLengthDelimited());
            return true;
        // Reads nested fields into a fresh set until an end-group tag, which must carry the same
        // number: group 5 must close with tag 44. Stored only after that check.
        case wire::kStartGroup: {
            UnknownFieldSet group;
            input.enterNested();
            group.mergeFromCodedInputStream(input);
            input.checkLastTagWas(wire::makeTag(number, wire::kEndGroup));
            input.leaveNested();
            mutableField(number).groups.push_back(std::move(group));
            return true;
        }
        // Not stored: returning false hands the tag back to whoever reads the enclosing group.
        case wire::kEndGroup:
            return false;
        case wire::kFixed32:
            mutableField(number).fixed32s.push_back(input.readRawLittleEndian32());
            return true;
        // The low three bits give 0 to 7, and only 6 and 7 are left.
        default:
            throw DecodingError::malformed("wire type 6 or 7");
    }
}

void UnknownFieldSet::mergeFromCodedInputStream(CodedInputStream& input) {
    for (;;) {
        uint32_t tag = input.readTag();
        // Stops on tag 0 or an end-group tag, leaving the caller to check which one it was, as the
        // group case above does.
        if (tag == 0 || !mergeFieldFrom(tag, input)) return;
    }
}

void UnknownFieldSet::mergeFrom(const UnknownFieldSet& other) {
    // New numbers go in at their sorted place; existing ones get the other's values appended.
    for (const auto& [number, field] : other.fields_) mutableField(number).mergeFrom(field);
}

void UnknownFieldSet::writeTo(CodedOutputStream& output) const {
    output.commit(serializeTo(output.reserve(static_cast<size_t>(serializedSize()))));
}

char* UnknownFieldSet::serializeTo(char* p) const {
    for (const auto& [number, field] : fields_) {
        for (uint64_t v : field.varints) p = wire::writeVarint64(wire::writeVarint32(p, wire::makeTag(number, wire::kVarint)), v);
        for (uint32_t v : field.fixed32s) p = wire::writeFixed32(wire::writeVarint32(p, wire::makeTag(number, wire::kFixed32)), v);
        for (uint64_t v : field.fixed64s) p = wire::writeFixed64(wire::writeVarint32(p, wire::makeTag(number, wire::kFixed64)), v);
        for (const std::string& bytes : field.lengthDelimited) {
            p = wire::writeLengthDelimited(wire::writeVarint32(p, wire::makeTag(number, wire::kLengthDelimited)), bytes);
        }
        for (const UnknownFieldSet& group : field.groups) {
            // A group is its start tag, its own fields, then an end tag with the same number.
            p = group.serializeTo(wire::writeVarint32(p, wire::makeTag(number, wire::kStartGroup)));
            p = wire::writeVarint32(p, wire::makeTag(number, wire::kEndGroup));
        }
    }
    return p;
}

int32_t UnknownFieldSet::serializedSize() const {
    int32_t size = 0;
    for (const auto& [number, field] : fields_) {
        // One size serves every wire type, since the type fills only the low three bits: field 16
        // makes tag 128 or more, two bytes for any type.
        int32_t tag = wire::tagSize(number);
        for (uint64_t v : field.varints) size += tag + wire::uint64Size(v);
        size += static_cast<int32_t>(field.fixed32s.size()) * (tag + 4);
        size += static_cast<int32_t>(field.fixed64s.size()) * (tag + 8);
        for (const std::string& bytes : field.lengthDelimited) size += tag + wire::stringSize(bytes);
        // Start and end tags plus the nested fields, summed again on every call.
        for (const UnknownFieldSet& group : field.groups) size += 2 * tag + group.serializedSize();
    }
    return size;
}

void UnknownFieldSet::writeDescriptionTo(std::string& out, std::string_view indent) const {
    char text[32];
    for (const auto& [number, field] : fields_) {
        std::string prefix = std::string(indent) + std::to_string(number);
        for (uint64_t v : field.varints) out += prefix + ": " + std::to_string(v) + "\n";
        for (uint32_t v : field.fixed32s) {
            std::snprintf(text, sizeof text, "0x%08x", v);
            out += prefix + ": " + text + "\n";
        }
        for (uint64_t v : field.fixed64s) {
            std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
            out += prefix + ": " + text + "\n";
        }
        for (const std::string& bytes : field.lengthDelimited) {
            out += prefix + ": ";
            describeBytes(out, bytes);
            out += "\n";
        }
        for (const UnknownFieldSet& group : field.groups) {
            out += prefix + " {\n";
            group.writeDescriptionTo(out, std::string(indent) + "  ");
            // Nested lines are indented two spaces deeper; the closing brace returns to this
            // level.
            out += std::string(indent) + "}\n";
        }
    }
}

size_t UnknownFieldSet::hash() const {
    // Folds numbers and values in serialization order over the same data operator== compares, so
    // equal sets hash equal; strings enter through their standard hash.
    size_t hash = 7;
    std::hash<std::string_view> hashBytes;
    for (const auto& [number, field] : fields_) {
        hash = combine(hash, number);
        for (uint64_t v : field.varints) hash = combine(hash, static_cast<size_t>(v));
        for (uint32_t v : field.fixed32s) hash = combine(hash, v);
        for (uint64_t v : field.fixed64s) hash = combine(hash, static_cast<size_t>(v));
        for (const std::string& bytes : field.lengthDelimited) hash = combine(hash, hashBytes(bytes));
        for (const UnknownFieldSet& group : field.groups) hash = combine(hash, group.hash());
    }
    return hash;
}

}  // namespace zt
