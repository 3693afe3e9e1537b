#pragma once
// The common base of generated builders. A builder holds one message under construction, its
// result; build() or buildPartial() hands it over and leaves the builder spent: setters then
// change nothing and a further build() fails.

#include <istream>
#include <string_view>
#include <utility>

#include "protobuf/CodedInputStream.h"
#include "protobuf/DecodingError.h"
#include "protobuf/ExtensionRegistry.h"
#include "protobuf/UnknownFieldSet.h"

namespace zt {

// Msg provides the static members defaultInstance(), mergeFieldsFrom(Msg&, CodedInputStream&)
// and mergeMessage(Msg&, const Msg&), and befriends this class.
template <class Msg, class Derived>
class MessageBuilder {
public:
    MessageBuilder() = default;

    static const Msg& defaultInstance() { return Msg::defaultInstance(); }

    // The required check, then buildPartial(); throws DecodingError when a required field is
    // missing (or the builder is spent).
    Msg build() {
        if (!isInitialized()) throw DecodingError::missingRequired(Msg::defaultInstance().messageName());
        return buildPartial();
    }
    // Hands the result over without the check.
    Msg buildPartial() {
        if (spent_) throw DecodingError::missingRequired(Msg::defaultInstance().messageName());
        spent_ = true;
        return std::move(result_);
    }
    bool isInitialized() const { return !spent_ && result_.isInitialized(); }

    // A new result holding the defaults.
    Derived& clear() {
        result_ = Msg();
        spent_ = false;
        return self();
    }
    // A new builder merged from the current result.
    Derived clone() const {
        Derived copy;
        copy.mergeFrom(current());
        return copy;
    }

    Derived& mergeFrom(const Msg& other) {
        if (&other != &Msg::defaultInstance() && !spent_) Msg::mergeMessage(result_, other);
        return self();
    }
    // Reads fields until the end of the input (or an end-group tag).
    Derived& mergeFromCodedInputStream(CodedInputStream& input) {
        if (!spent_) {
            Msg::mergeFieldsFrom(result_, input);
        } else {
            Msg discarded;
            Msg::mergeFieldsFrom(discarded, input);
        }
        return self();
    }
    Derived& mergeFromCodedInputStream(CodedInputStream& input, const ExtensionRegistry&) {
        return mergeFromCodedInputStream(input);
    }
    // Reads the bytes, then requires that reading stopped at their end.
    Derived& mergeFromData(std::string_view data) {
        CodedInputStream input(data);
        mergeFromCodedInputStream(input);
        input.checkLastTagWas(0);
        return self();
    }
    Derived& mergeFromData(std::string_view data, const ExtensionRegistry&) { return mergeFromData(data); }
    Derived& mergeFromInputStream(std::istream& in) {
        CodedInputStream input(in);
        mergeFromCodedInputStream(input);
        input.checkLastTagWas(0);
        return self();
    }
    Derived& mergeFromInputStream(std::istream& in, const ExtensionRegistry&) { return mergeFromInputStream(in); }

    const UnknownFieldSet& unknownFields() const { return current().unknownFields_; }
    Derived& setUnknownFields(UnknownFieldSet fields) {
        if (!spent_) result_.unknownFields_ = std::move(fields);
        return self();
    }
    Derived& mergeUnknownFields(const UnknownFieldSet& fields) {
        if (!spent_) result_.unknownFields_.mergeFrom(fields);
        return self();
    }

protected:
    Derived& self() { return static_cast<Derived&>(*this); }
    const Msg& current() const { return spent_ ? Msg::defaultInstance() : result_; }
    // The result to change, or null once the builder is spent.
    Msg* target() { return spent_ ? nullptr : &result_; }

private:
    Msg result_;
    bool spent_ = false;
};

}  // namespace zt
