#pragma once
// The fields a message met while reading that it does not declare in that form, kept by field
// number and, within a number, by wire type in the order met, so that they are written back.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt {

class CodedInputStream;
class CodedOutputStream;
class UnknownFieldSet;

// All values met under one field number. Its special members are defined with UnknownFieldSet
// complete (the two types hold each other).
struct UnknownField {
    UnknownField();
    UnknownField(const UnknownField&);
    UnknownField(UnknownField&&) noexcept;
    UnknownField& operator=(const UnknownField&);
    UnknownField& operator=(UnknownField&&) noexcept;
    ~UnknownField();

    std::vector<uint64_t> varints;
    std::vector<uint32_t> fixed32s;
    std::vector<uint64_t> fixed64s;
    std::vector<std::string> lengthDelimited;
    std::vector<UnknownFieldSet> groups;

    void mergeFrom(const UnknownField& other);
    friend bool operator==(const UnknownField&, const UnknownField&);
};

class UnknownFieldSet {
public:
    bool empty() const { return fields_.empty(); }
    // The fields in ascending field number.
    const std::vector<std::pair<uint32_t, UnknownField>>& fields() const { return fields_; }
    const UnknownField* field(uint32_t number) const;
    UnknownField& mutableField(uint32_t number);

    // Reads the value of the field whose tag was just read and keeps it by its wire type.
    // Returns false when the tag ends a group: the caller stops reading there.
    bool mergeFieldFrom(uint32_t tag, CodedInputStream& input);
    // Reads fields until the end of the input, of the limit, or an end-group tag.
    void mergeFromCodedInputStream(CodedInputStream& input);
    // Merges field number by field number, the other's values after this set's.
    void mergeFrom(const UnknownFieldSet& other);

    // Ascending field number; within a number varints, fixed 32-bit, fixed 64-bit,
    // length-delimited values, then groups.
    void writeTo(CodedOutputStream& output) const;
    // The same into memory with room for serializedSize() bytes; returns the end.
    char* serializeTo(char* target) const;
    int32_t serializedSize() const;
    // One line per value: "<number>: <value>", groups as "<number> {" ... "}".
    void writeDescriptionTo(std::string& out, std::string_view indent) const;
    size_t hash() const;

    friend bool operator==(const UnknownFieldSet& a, const UnknownFieldSet& b) { return a.fields_ == b.fields_; }

private:
    std::vector<std::pair<uint32_t, UnknownField>> fields_;  // sorted by field number
};

}  // namespace zt
