#!/usr/bin/env python3
"""Generates the message, builder and file-root classes of the application from the proto2 schema
files in messages/proto.

Usage: generate_messages.py <output dir> <schema files...>
For each schema file Stem.proto it writes <output dir>/messages/Stem.h and Stem.cpp.

The schemas use a small part of proto2 only (messages, nested messages, imports, uint32, int32,
uint64, bool and string fields, repeated message fields, packed and default options); anything
else is rejected so that a schema change cannot slip past the runtime's rules unnoticed.
"""

import os
import re
import sys

SCALARS = {
    # schema type: (C++ type, wire type, default literal)
    "uint32": ("uint32_t", "kVarint", "0"),
    "int32": ("int32_t", "kVarint", "0"),
    "uint64": ("uint64_t", "kVarint", "0"),
    "bool": ("bool", "kVarint", "false"),
    "string": ("std::string", "kLengthDelimited", '""'),
}

TOKEN = re.compile(r'\s*(//[^\n]*|"(?:[^"\\]|\\.)*"|[A-Za-z_][A-Za-z0-9_.]*|-?\d+|[{}=;\[\],])')


def fail(msg):
    sys.exit("generate_messages: " + msg)


def tokenize(text):
    tokens, pos = [], 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            if text[pos:].strip() == "":
                break
            fail("cannot read schema near: " + text[pos:pos + 40])
        pos = m.end()
        tok = m.group(1)
        if not tok.startswith("//"):
            tokens.append(tok)
    return tokens


class Field:
    def __init__(self, label, type_, name, number, packed, default):
        self.label, self.type, self.name, self.number = label, type_, name, number
        self.packed, self.default = packed, default
        self.message = None  # the element Message for message fields

    @property
    def repeated(self):
        return self.label == "repeated"

    @property
    def is_message(self):
        return self.type not in SCALARS

    @property
    def cap(self):
        return self.name[0].upper() + self.name[1:]


class Message:
    def __init__(self, schema_name, parent):
        self.schema_name = schema_name
        self.parent = parent
        # A nested message bears the outer name followed directly by its own.
        self.cls = (parent.cls if parent else "") + schema_name
        self.fields, self.nested = [], []

    def full_name(self):
        return (self.parent.full_name() + "." if self.parent else "") + self.schema_name


class SchemaFile:
    def __init__(self, path):
        self.path = path
        self.stem = os.path.splitext(os.path.basename(path))[0]
        self.root = self.stem[0].upper() + self.stem[1:] + "Root"
        self.imports, self.messages = [], []

    def all_messages(self):
        """Messages in declaration order, nested ones before their outer message."""
        out = []

        def walk(m):
            for n in m.nested:
                walk(n)
            out.append(m)

        for m in self.messages:
            walk(m)
        return out


def parse(path):
    schema = SchemaFile(path)
    toks = tokenize(open(path, encoding="utf-8").read())
    i = 0

    def expect(value):
        nonlocal i
        if toks[i] != value:
            fail(f"{path}: expected {value!r}, found {toks[i]!r}")
        i += 1

    def parse_message(parent):
        nonlocal i
        msg = Message(toks[i], parent)
        i += 1
        expect("{")
        while toks[i] != "}":
            if toks[i] == "message":
                i += 1
                msg.nested.append(parse_message(msg))
                continue
            label, type_, name = toks[i], toks[i + 1], toks[i + 2]
            if label not in ("required", "optional", "repeated"):
                fail(f"{path}: unsupported declaration {label!r} in {msg.schema_name}")
            i += 3
            expect("=")
            number = int(toks[i])
            i += 1
            packed, default = False, None
            if toks[i] == "[":
                i += 1
                while True:
                    key = toks[i]
                    i += 1
                    expect("=")
                    value = toks[i]
                    i += 1
                    if key == "packed":
                        packed = value == "true"
                    elif key == "default":
                        default = value
                    else:
                        fail(f"{path}: unsupported option {key}")
                    if toks[i] == ",":
                        i += 1
                        continue
                    expect("]")
                    break
            expect(";")
            f = Field(label, type_, name, number, packed, default)
            if f.is_message and not f.repeated:
                fail(f"{path}: singular message field {name} is not supported")
            if f.packed and (not f.repeated or f.type not in ("uint32", "int32")):
                fail(f"{path}: only repeated uint32 and int32 fields may be packed")
            if f.default is not None and (f.repeated or f.type not in ("uint32", "int32", "uint64")):
                fail(f"{path}: defaults are supported on singular number fields only")
            msg.fields.append(f)
        expect("}")
        msg.fields.sort(key=lambda f: f.number)
        if sum(1 for f in msg.fields if not f.repeated) > 32:
            fail(f"{path}: more than 32 singular fields in {msg.schema_name}")
        return msg

    while i < len(toks):
        t = toks[i]
        if t == "syntax":
            expect("syntax"); expect("=")
            if toks[i] != '"proto2"':
                fail(f"{path}: only proto2 is supported")
            i += 1; expect(";")
        elif t == "package":
            i += 2; expect(";")
        elif t == "import":
            schema.imports.append(toks[i + 1].strip('"'))
            i += 2; expect(";")
        elif t == "message":
            i += 1
            schema.messages.append(parse_message(None))
        else:
            fail(f"{path}: unexpected {t!r}")
    return schema


def resolve(schemas):
    by_name = {}
    for s in schemas.values():
        for m in s.all_messages():
            by_name[m.full_name()] = m
    for s in schemas.values():
        for m in s.all_messages():
            for f in m.fields:
                if not f.is_message:
                    continue
                # Look the type up from the innermost scope outwards, as protoc does.
                scope, found = m, None
                while True:
                    prefix = scope.full_name() + "." if scope else ""
                    if prefix + f.type in by_name:
                        found = by_name[prefix + f.type]
                        break
                    if scope is None:
                        break
                    scope = scope.parent
                if not found:
                    fail(f"{s.path}: unknown type {f.type}")
                f.message = found


# ---------------------------------------------------------------------------------------------
# C++ emission

def cpp_type(f):
    if f.is_message:
        return f.message.cls
    return SCALARS[f.type][0]


def list_type(f):
    if f.is_message:
        return f"std::vector<{f.message.cls}>"
    if f.type == "uint32":
        return "zt::UInt32Array"
    if f.type == "int32":
        return "zt::Int32Array"
    if f.type == "string":
        return "std::vector<std::string>"
    return f"std::vector<{cpp_type(f)}>"


def default_literal(f):
    if f.default is not None:
        suffix = {"uint32": "u", "int32": "", "uint64": "ull"}[f.type]
        return f.default + suffix
    return SCALARS[f.type][2]


def arg_type(f):
    return "std::string" if f.type == "string" else cpp_type(f)


def size_expr(f, value):
    return {
        "uint32": f"zt::wire::uint32Size({value})",
        "int32": f"zt::wire::int32Size({value})",
        "uint64": f"zt::wire::uint64Size({value})",
        "bool": "1",
        "string": f"zt::wire::stringSize({value})",
    }[f.type]


def read_expr(f):
    return {
        "uint32": "input.readUInt32()",
        "int32": "input.readInt32()",
        "uint64": "input.readUInt64()",
        "bool": "input.readBool()",
        "string": "input.readString()",
    }[f.type]


def tag_of(f, wire):
    return (f.number << 3) | wire


def tag_bytes(tag):
    """The tag as constant byte stores."""
    out = []
    while True:
        byte = tag & 0x7F
        tag >>= 7
        if tag:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            break
    return " ".join(f"*p++ = static_cast<char>(0x{b:02X});" for b in out)


def raw_write(f, value):
    if f.is_message:
        return (f"p = {value}.serializeTo(zt::wire::writeVarint32(p, static_cast<uint32_t>({value}.memoizedSerializedSize())));")
    return {
        "uint32": f"p = zt::wire::writeVarint32(p, {value});",
        "int32": f"p = zt::wire::writeInt32(p, {value});",
        "uint64": f"p = zt::wire::writeVarint64(p, {value});",
        "bool": f"*p++ = static_cast<char>({value} ? 1 : 0);",
        "string": f"p = zt::wire::writeLengthDelimited(p, {value});",
    }[f.type]


def describe_value(f, value):
    if f.type == "string":
        return value
    if f.type == "bool":
        return f"std::string({value} ? \"1\" : \"0\")"
    return f"std::to_string({value})"


def hash_value(f, value):
    if f.is_message:
        return f"{value}.hash()"
    if f.type == "string":
        return f"std::hash<std::string_view>()({value})"
    if f.type == "bool":
        return f"({value} ? 1u : 0u)"
    if f.type == "int32":
        return f"static_cast<size_t>(static_cast<int64_t>({value}))"
    return f"static_cast<size_t>({value})"


def emit_header(schema, schemas):
    out = []
    w = out.append
    w("// Generated from " + os.path.basename(schema.path) + " by messages/generator/generate_messages.py. Do not edit.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("#include <initializer_list>")
    w("#include <iosfwd>")
    w("#include <iterator>")
    w("#include <string>")
    w("#include <string_view>")
    w("#include <vector>")
    w("")
    w('#include "protobuf/CodedInputStream.h"')
    w('#include "protobuf/CodedOutputStream.h"')
    w('#include "protobuf/ExtensionRegistry.h"')
    w('#include "protobuf/Message.h"')
    w('#include "protobuf/RawEncoding.h"')
    w('#include "protobuf/MessageBuilder.h"')
    w('#include "protobuf/TypedArray.h"')
    for imp in schema.imports:
        w(f'#include "messages/{os.path.splitext(imp)[0]}.h"')
    w("")
    w(f"// The file root of {os.path.basename(schema.path)}: its extension registry (always empty).")
    w(f"class {schema.root} {{")
    w("public:")
    w("    static const zt::ExtensionRegistry& extensionRegistry();")
    w("    static void registerAllExtensions(zt::ExtensionRegistry& registry);")
    w("};")
    for m in schema.all_messages():
        emit_message_decl(m, w)
    w("")
    return "\n".join(out)


def emit_message_decl(m, w):
    c, b = m.cls, m.cls + "Builder"
    singular = [f for f in m.fields if not f.repeated]
    w("")
    w(f"class {b};")
    w("")
    w(f"class {c} final : public zt::Message {{")
    w("public:")
    w(f"    {c}() = default;")
    w("")
    w(f"    static const {c}& defaultInstance();")
    w(f"    static {b} builder();")
    w(f"    static {b} builderWithPrototype(const {c}& prototype);")
    w(f"    {b} toBuilder() const;")
    w("")
    w("    // Decoding: a fresh builder merges the input, then build(). Throws zt::DecodingError.")
    w(f"    static {c} parseFromData(std::string_view data);")
    w(f"    static {c} parseFromData(std::string_view data, const zt::ExtensionRegistry& registry);")
    w(f"    static {c} parseFromInputStream(std::istream& in);")
    w(f"    static {c} parseFromInputStream(std::istream& in, const zt::ExtensionRegistry& registry);")
    w(f"    static {c} parseFromCodedInputStream(zt::CodedInputStream& input);")
    w(f"    static {c} parseFromCodedInputStream(zt::CodedInputStream& input, const zt::ExtensionRegistry& registry);")
    w("")
    for idx, f in enumerate(singular):
        w(f"    bool has{f.cap}() const {{ return (hasBits_ & (1u << {idx})) != 0; }}")
        ret = "const std::string&" if f.type == "string" else cpp_type(f)
        w(f"    {ret} {f.name}() const {{ return {f.name}_; }}")
    for f in m.fields:
        if f.repeated:
            w(f"    const {list_type(f)}& {f.name}() const {{ return {f.name}_; }}")
            ret = f"const {cpp_type(f)}&" if (f.is_message or f.type == "string") else cpp_type(f)
            w(f"    {ret} {f.name}AtIndex(size_t index) const {{ return {f.name}_.at(index); }}")
    w("")
    w('    const char* messageName() const override { return "' + c + '"; }')
    w("    bool isInitialized() const override;")
    w("    int32_t serializedSize() const override;")
    w("    char* serializeTo(char* target) const override;")
    w("    void writeDescriptionTo(std::string& out, std::string_view indent) const override;")
    w("    bool isEqual(const zt::Message& other) const override;")
    w("    size_t hash() const override;")
    w(f"    friend bool operator==(const {c}& a, const {c}& b) {{ return a.isEqual(b); }}")
    w("")
    w(f"    // Reading fields into a message under construction (builders and nested reads).")
    w(f"    static void mergeFieldsFrom({c}& message, zt::CodedInputStream& input);")
    w(f"    static void mergeMessage({c}& message, const {c}& other);")
    w("")
    w("private:")
    w(f"    friend class {b};")
    w(f"    friend class zt::MessageBuilder<{c}, {b}>;")
    w("")
    for f in singular:
        w(f"    {cpp_type(f)} {f.name}_ = {default_literal(f)};")
    for f in m.fields:
        if f.repeated:
            w(f"    {list_type(f)} {f.name}_;")
            if f.packed:
                w(f"    zt::CachedSize {f.name}MemoizedSize_;  // byte length of the packed payload")
    if singular:
        w("    uint32_t hasBits_ = 0;")
    w("};")
    w("")
    # Builder.
    w(f"class {b} final : public zt::MessageBuilder<{c}, {b}> {{")
    w("public:")
    for idx, f in enumerate(singular):
        ret = "const std::string&" if f.type == "string" else cpp_type(f)
        w(f"    bool has{f.cap}() const {{ return current().has{f.cap}(); }}")
        w(f"    {ret} {f.name}() const {{ return current().{f.name}(); }}")
        val = "std::move(value)" if f.type == "string" else "value"
        w(f"    {b}& set{f.cap}({arg_type(f)} value) {{")
        w(f"        if ({c}* m = target()) {{")
        w(f"            m->{f.name}_ = {val};")
        w(f"            m->hasBits_ |= 1u << {idx};")
        w(f"        }}")
        w(f"        return *this;")
        w(f"    }}")
        w(f"    {b}& clear{f.cap}() {{")
        w(f"        if ({c}* m = target()) {{")
        w(f"            m->{f.name}_ = {default_literal(f)};")
        w(f"            m->hasBits_ &= ~(1u << {idx});")
        w(f"        }}")
        w(f"        return *this;")
        w(f"    }}")
    for f in m.fields:
        if not f.repeated:
            continue
        lt, et = list_type(f), cpp_type(f)
        w(f"    const {lt}& {f.name}() const {{ return current().{f.name}(); }}")
        ret = f"const {et}&" if (f.is_message or f.type == "string") else et
        w(f"    {ret} {f.name}AtIndex(size_t index) const {{ return current().{f.name}AtIndex(index); }}")
        if f.is_message or f.type == "string":
            w(f"    {b}& add{f.cap}({et} value) {{")
            w(f"        if ({c}* m = target()) m->{f.name}_.push_back(std::move(value));")
            w(f"        return *this;")
            w(f"    }}")
            w(f"    {b}& set{f.cap}Array({lt} values) {{")
            w(f"        if ({c}* m = target()) m->{f.name}_ = std::move(values);")
            w(f"        return *this;")
            w(f"    }}")
        else:
            w(f"    {b}& add{f.cap}({et} value) {{")
            w(f"        if ({c}* m = target()) m->{f.name}_.push_back(value);")
            w(f"        return *this;")
            w(f"    }}")
            w(f"    // Replaces the list with the given numbers, each converted to {et}.")
            w(f"    template <class Numbers>")
            w(f"    {b}& set{f.cap}Array(const Numbers& values) {{")
            w(f"        if ({c}* m = target()) m->{f.name}_.assign(std::begin(values), std::end(values));")
            w(f"        return *this;")
            w(f"    }}")
            w(f"    {b}& set{f.cap}Array(std::initializer_list<{et}> values) {{")
            w(f"        if ({c}* m = target()) m->{f.name}_.assign(values);")
            w(f"        return *this;")
            w(f"    }}")
            w(f"    {b}& set{f.cap}Values(const {et}* values, size_t count) {{")
            w(f"        if ({c}* m = target()) m->{f.name}_.assign(values, values + count);")
            w(f"        return *this;")
            w(f"    }}")
        w(f"    {b}& clear{f.cap}() {{")
        w(f"        if ({c}* m = target()) {list_type(f)}().swap(m->{f.name}_);")
        w(f"        return *this;")
        w(f"    }}")
    w("};")
    w("")
    w(f"inline const {c}& {c}::defaultInstance() {{")
    w(f"    static const {c} instance;")
    w(f"    return instance;")
    w(f"}}")
    w(f"inline {b} {c}::builder() {{ return {b}(); }}")
    w(f"inline {b} {c}::builderWithPrototype(const {c}& prototype) {{")
    w(f"    {b} builder;")
    w(f"    builder.mergeFrom(prototype);")
    w(f"    return builder;")
    w(f"}}")
    w(f"inline {b} {c}::toBuilder() const {{ return builderWithPrototype(*this); }}")
    w(f"inline {c} {c}::parseFromData(std::string_view data) {{ return {b}().mergeFromData(data).build(); }}")
    w(f"inline {c} {c}::parseFromData(std::string_view data, const zt::ExtensionRegistry& registry) {{")
    w(f"    return {b}().mergeFromData(data, registry).build();")
    w(f"}}")
    w(f"inline {c} {c}::parseFromInputStream(std::istream& in) {{ return {b}().mergeFromInputStream(in).build(); }}")
    w(f"inline {c} {c}::parseFromInputStream(std::istream& in, const zt::ExtensionRegistry& registry) {{")
    w(f"    return {b}().mergeFromInputStream(in, registry).build();")
    w(f"}}")
    w(f"inline {c} {c}::parseFromCodedInputStream(zt::CodedInputStream& input) {{")
    w(f"    return {b}().mergeFromCodedInputStream(input).build();")
    w(f"}}")
    w(f"inline {c} {c}::parseFromCodedInputStream(zt::CodedInputStream& input, const zt::ExtensionRegistry& registry) {{")
    w(f"    return {b}().mergeFromCodedInputStream(input, registry).build();")
    w(f"}}")


def emit_source(schema, schemas):
    out = []
    w = out.append
    w("// Generated from " + os.path.basename(schema.path) + " by messages/generator/generate_messages.py. Do not edit.")
    w(f'#include "messages/{schema.stem}.h"')
    w("")
    w("#include <functional>")
    w("#include <typeinfo>")
    w("")
    w(f"const zt::ExtensionRegistry& {schema.root}::extensionRegistry() {{")
    w("    static const zt::ExtensionRegistry registry = [] {")
    w("        zt::ExtensionRegistry made;")
    w(f"        registerAllExtensions(made);")
    for imp in schema.imports:
        imp_root = schemas[imp].root
        w(f"        {imp_root}::registerAllExtensions(made);")
    w("        return made;")
    w("    }();")
    w("    return registry;")
    w("}")
    w("")
    w(f"void {schema.root}::registerAllExtensions(zt::ExtensionRegistry&) {{}}  // the file declares no extensions")
    for m in schema.all_messages():
        emit_message_source(m, w)
    w("")
    return "\n".join(out)


def emit_message_source(m, w):
    c = m.cls
    singular = [f for f in m.fields if not f.repeated]
    bit = {f.name: i for i, f in enumerate(singular)}
    required_mask = sum(1 << bit[f.name] for f in singular if f.label == "required")
    message_lists = [f for f in m.fields if f.repeated and f.is_message]

    # isInitialized
    w("")
    w(f"bool {c}::isInitialized() const {{")
    if required_mask:
        w(f"    if ((hasBits_ & 0x{required_mask:x}u) != 0x{required_mask:x}u) return false;")
    for f in message_lists:
        w(f"    for (const auto& element : {f.name}_) {{")
        w(f"        if (!element.isInitialized()) return false;")
        w(f"    }}")
    w("    return true;")
    w("}")

    # serializedSize
    w("")
    w(f"int32_t {c}::serializedSize() const {{")
    w("    int32_t cached = memoizedSize_.get();")
    w("    if (cached != -1) return cached;")
    w("    int32_t size = 0;")
    if len(singular) > 1:
        # Every singular field set (the common case of a reply): no test per field.
        all_mask = (1 << len(singular)) - 1
        w(f"    if ((hasBits_ & 0x{all_mask:x}u) == 0x{all_mask:x}u) {{")
        terms = [f"zt::wire::tagSize({f.number}) + {size_expr(f, f.name + '_')}" for f in singular]
        w("        size = " + "\n               + ".join(terms) + ";")
        w("    } else {")
        for f in singular:
            w(f"        if (hasBits_ & (1u << {bit[f.name]})) size += zt::wire::tagSize({f.number}) + {size_expr(f, f.name + '_')};")
        w("    }")
    for f in m.fields:
        tag = f"zt::wire::tagSize({f.number})"
        if not f.repeated:
            if len(singular) <= 1:
                w(f"    if (hasBits_ & (1u << {bit[f.name]})) size += {tag} + {size_expr(f, f.name + '_')};")
        elif f.packed:
            w(f"    {{")
            w(f"        int32_t payload = 0;")
            w(f"        for (auto value : {f.name}_) payload += {size_expr(f, 'value')};")
            w(f"        {f.name}MemoizedSize_.set(payload);")
            w(f"        if (!{f.name}_.empty()) size += {tag} + zt::wire::varint32Size(static_cast<uint32_t>(payload)) + payload;")
            w(f"    }}")
        elif f.is_message:
            w(f"    for (const auto& element : {f.name}_) size += {tag} + zt::wire::lengthDelimitedSize(element.serializedSize());")
        elif f.type == "string":
            w(f"    for (const auto& value : {f.name}_) size += {tag} + zt::wire::stringSize(value);")
        else:
            w(f"    for (auto value : {f.name}_) size += {tag} + {size_expr(f, 'value')};")
    w("    if (!unknownFields_.empty()) size += unknownFields_.serializedSize();")
    w("    memoizedSize_.set(size);")
    w("    return size;")
    w("}")

    # serializeTo: straight into memory sized by serializedSize(), which also cached the sizes of
    # nested messages and packed payloads.
    w("")
    w(f"char* {c}::serializeTo(char* p) const {{")
    if singular:
        w("    const uint32_t has = hasBits_;  // a local: the byte stores below could alias the message")
    for f in m.fields:
        if not f.repeated:
            wire = 2 if f.type == "string" else 0
            w(f"    if (has & (1u << {bit[f.name]})) {{")
            w(f"        {tag_bytes(tag_of(f, wire))}")
            w(f"        {raw_write(f, f.name + '_')}")
            w(f"    }}")
        elif f.packed:
            w(f"    if (!{f.name}_.empty()) {{")
            w(f"        {tag_bytes(tag_of(f, 2))}")
            w(f"        p = zt::wire::writeVarint32(p, static_cast<uint32_t>({f.name}MemoizedSize_.get()));")
            w(f"        for (auto value : {f.name}_) {raw_write(f, 'value')}")
            w(f"    }}")
        else:
            wire = 2 if (f.is_message or f.type == "string") else 0
            w(f"    for (const auto& value : {f.name}_) {{")
            w(f"        {tag_bytes(tag_of(f, wire))}")
            w(f"        {raw_write(f, 'value')}")
            w(f"    }}")
    w("    return unknownFields_.empty() ? p : unknownFields_.serializeTo(p);")
    w("}")

    # mergeFieldsFrom
    w("")
    w(f"void {c}::mergeFieldsFrom({c}& message, zt::CodedInputStream& input) {{")
    w("    for (;;) {")
    w("        uint32_t tag = input.readTag();")
    w("        switch (tag) {")
    w("            case 0:")
    w("                return;")
    for f in m.fields:
        if not f.repeated:
            wire = 2 if f.type == "string" else 0
            w(f"            case {tag_of(f, wire)}:")
            if f.type == "string":
                w(f"                input.readString(message.{f.name}_);")
            else:
                w(f"                message.{f.name}_ = {read_expr(f)};")
            w(f"                message.hasBits_ |= 1u << {bit[f.name]};")
            w(f"                break;")
        elif f.packed:
            w(f"            case {tag_of(f, 2)}: {{")
            w(f"                const char* limit = input.pushLimit(input.readLength());")
            w(f"                while (!input.isAtEnd()) message.{f.name}_.push_back({read_expr(f)});")
            w(f"                input.popLimit(limit);")
            w(f"                break;")
            w(f"            }}")
        elif f.is_message:
            e = f.message.cls
            w(f"            case {tag_of(f, 2)}: {{")
            w(f"                if (message.{f.name}_.empty()) zt::reserveForList(message.{f.name}_, input);")
            w(f"                {e}& element = message.{f.name}_.emplace_back();")
            w(f"                input.readMessage([&element](zt::CodedInputStream& nested) {{ {e}::mergeFieldsFrom(element, nested); }});")
            w(f"                break;")
            w(f"            }}")
        elif f.type == "string":
            w(f"            case {tag_of(f, 2)}:")
            w(f"                message.{f.name}_.emplace_back(input.readLengthDelimited());")
            w(f"                break;")
        else:
            w(f"            case {tag_of(f, 0)}:")
            w(f"                message.{f.name}_.push_back({read_expr(f)});")
            w(f"                break;")
    w("            default:")
    w("                // Undeclared fields, and declared ones in another wire type, are kept as unknown.")
    w("                if (!message.unknownFields_.mergeFieldFrom(tag, input)) return;")
    w("                break;")
    w("        }")
    w("    }")
    w("}")

    # mergeMessage
    w("")
    w(f"void {c}::mergeMessage({c}& message, const {c}& other) {{")
    for f in m.fields:
        if not f.repeated:
            w(f"    if (other.hasBits_ & (1u << {bit[f.name]})) {{")
            w(f"        message.{f.name}_ = other.{f.name}_;")
            w(f"        message.hasBits_ |= 1u << {bit[f.name]};")
            w(f"    }}")
        else:
            w(f"    message.{f.name}_.insert(message.{f.name}_.end(), other.{f.name}_.begin(), other.{f.name}_.end());")
    w("    message.unknownFields_.mergeFrom(other.unknownFields_);")
    w("}")

    # isEqual
    w("")
    w(f"bool {c}::isEqual(const zt::Message& other) const {{")
    w("    if (this == &other) return true;")
    w(f"    if (typeid(other) != typeid({c})) return false;")
    w(f"    const auto& that = static_cast<const {c}&>(other);")
    if singular:
        w("    if (hasBits_ != that.hasBits_) return false;")
    for f in m.fields:
        if not f.repeated:
            w(f"    if (has{f.cap}() && {f.name}_ != that.{f.name}_) return false;")
        else:
            w(f"    if ({f.name}_ != that.{f.name}_) return false;")
    w("    return unknownFields_ == that.unknownFields_;")
    w("}")

    # hash
    w("")
    w(f"size_t {c}::hash() const {{")
    w("    size_t hash = 7;")
    for f in m.fields:
        if not f.repeated:
            w(f"    if (has{f.cap}()) hash = hash * 31 + {hash_value(f, f.name + '_')};")
        else:
            w(f"    for (const auto& value : {f.name}_) hash = hash * 31 + {hash_value(f, 'value')};")
    w("    hash = hash * 31 + unknownFields_.hash();")
    w("    return hash;")
    w("}")

    # description
    w("")
    w(f"void {c}::writeDescriptionTo(std::string& out, std::string_view indent) const {{")
    for f in m.fields:
        if not f.repeated:
            w(f"    if (has{f.cap}()) out.append(indent).append(\"{f.name}: \").append({describe_value(f, f.name + '_')}).append(\"\\n\");")
        elif f.is_message:
            w(f"    for (const auto& element : {f.name}_) {{")
            w(f"        out.append(indent).append(\"{f.name} {{\\n\");")
            w(f"        element.writeDescriptionTo(out, std::string(indent) + \"  \");")
            w(f"        out.append(indent).append(\"}}\\n\");")
            w(f"    }}")
        else:
            w(f"    for (const auto& value : {f.name}_) out.append(indent).append(\"{f.name}: \").append({describe_value(f, 'value')}).append(\"\\n\");")
    w("    unknownFields_.writeDescriptionTo(out, indent);")
    w("}")


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) < 3:
        fail("usage: generate_messages.py <output dir> <schema files...>")
    out_dir = os.path.join(sys.argv[1], "messages")
    os.makedirs(out_dir, exist_ok=True)
    schemas = {}
    for path in sys.argv[2:]:
        s = parse(path)
        schemas[os.path.basename(path)] = s
    for s in schemas.values():
        for imp in s.imports:
            if imp not in schemas:
                fail(f"{s.path}: import {imp} is not among the schema files")
    resolve(schemas)
    for s in schemas.values():
        write(os.path.join(out_dir, s.stem + ".h"), emit_header(s, schemas))
        write(os.path.join(out_dir, s.stem + ".cpp"), emit_source(s, schemas))


if __name__ == "__main__":
    main()
