#pragma once
// Error values: a domain, a numeric code and a message fit to show the user.

#include <string>
#include <utility>

namespace zt {

// The domain of every error the application makes itself; other layers (network, storage) use
// domains of their own so that callers can tell a transport failure from an application one.
inline constexpr const char* kAppErrorDomain = "ZentarErrorDomain";

class Error {
public:
    Error() = default;
    Error(std::string domain, long code, std::string message)
        : domain_(std::move(domain)), code_(code), message_(std::move(message)) {}

    // An application error with `code` and the user-facing `message`.
    static Error errorWithCode(long code, std::string message) {
        return Error(kAppErrorDomain, code, std::move(message));
    }

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // The text shown to the user.
    const std::string& message() const { return message_; }

    friend bool operator==(const Error&, const Error&) = default;

private:
    std::string domain_ = kAppErrorDomain;
    long code_ = 0;
    std::string message_;
};

inline Error errorWithCode(long code, std::string message) {
    return Error::errorWithCode(code, std::move(message));
}

}  // namespace zt
