#pragma once
// The one failure of message decoding and building: a required field missing, or bytes that are
// no valid encoding. Callers catch it and report their own error.

#include <stdexcept>
#include <string>

namespace zt {

class DecodingError : public std::runtime_error {
public:
    enum class Kind { MissingRequiredField, MalformedInput };

    DecodingError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}

    static DecodingError malformed(const std::string& why) {
        return DecodingError(Kind::MalformedInput, "malformed message: " + why);
    }
    static DecodingError missingRequired(const std::string& messageName) {
        return DecodingError(Kind::MissingRequiredField, "message " + messageName + " is missing a required field");
    }

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace zt
