/*
 * Pins the encoding helpers to fixed vectors: MD5 as lower-case hex, Base64 both ways with strict
 * rejection of bad text, percent encoding with a caller-chosen set of characters left alone, and
 * JSON parsing and writing. Failures are checked as empty optionals with an Error filled in, not
 * as exceptions. The last test checks that errorWithCode makes errors in the application domain
 * that compare equal when code and message match.
 */
#include "foundation/Base64.h"
#include "foundation/Digest.h"
#include "foundation/Json.h"
#include "foundation/PercentEncoding.h"

#include <gtest/gtest.h>

using namespace zt;

TEST(Md5, KnownVectorsInLowerCaseHex) {
    // RFC 1321 test suite, plus bytes beyond ASCII.
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"行情", "f3075d340ec227161a47b49dc03dd09e"},
    };
    // Streaming the input after EXPECT_EQ names the failing case in the report.
    for (const auto& [input, digest] : cases) EXPECT_EQ(md5Hex(input), digest) << input;
}

TEST(Base64, Rfc4648VectorsBothWays) {
    // Lengths zero to six cover every padding case: one leftover byte gives two '=' signs, two
    // give one, and three give none. The last case holds a zero byte, so the std::string length
    // constructor is needed to keep it.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
}

TEST(Base64, RejectsInvalidText) {
    // Refused, in order: missing padding, short padding, a character outside the alphabet, a
    // space, too much padding, padding in the middle, padding at the start, and a trailing
    // newline.
    for (const char* bad : {"Zg", "Zg=", "Zm9v!A==", "Zm 9v", "Z===", "Zg==Zg==", "=Zg=", "Zm9v\n"})
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
}

TEST(PercentEncoding, EncodesAllButUnreservedAndRoundTrips) {
    const std::string json = R"({"0":"a b","1":"行"})";
    const std::string encoded = percentEncode(json);
    // Braces, quotes, colons, commas and the space are escaped, and each byte of the multibyte
    // character becomes its own escape; letters and digits pass through.
    EXPECT_EQ(encoded, "%7B%220%22%3A%22a%20b%22%2C%221%22%3A%22%E8%A1%8C%22%7D");
    EXPECT_EQ(percentDecode(encoded), json);
    // The second argument lists extra characters to leave unescaped.
    EXPECT_EQ(percentEncode("a/b?c=d", "/?="), "a/b?c=d");
    // Decoding leaves '+' as it is rather than turning it into a space, and it accepts lower-case
    // hex digits.
    EXPECT_EQ(percentDecode("a+b%2b"), "a+b+");
}

TEST(PercentEncoding, RejectsMalformedEscapesAndBrokenUtf8) {
    // Refused: a lone or short escape, a non-hex digit, a byte that is never valid UTF-8, and a
    // multibyte sequence cut short.
    for (const char* bad : {"%", "%4", "%G1", "abc%2", "%ff", "%E8%A1"})
        EXPECT_FALSE(percentDecode(bad).has_value()) << bad;
}

TEST(Json, ParsesAndWritesCompactText) {
    auto value = parseJson(R"({"result":0,"list":[1,2.5,"三",true,null]})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["result"], 0);
    EXPECT_TRUE((*value)["list"][4].is_null());
    // The writer orders object keys and adds no spaces, so list comes out before result.
    EXPECT_EQ(toJsonString(*value), R"({"list":[1,2.5,"三",true,null],"result":0})");
    EXPECT_EQ(parseJson("[1]")->size(), 1u);  // arrays are values too
}

TEST(Json, FailuresAreReportedNotThrown) {
    for (const char* bad : {"", "{", "{\"a\":}", "not json", "[1,]"}) {
        Error error;
        EXPECT_FALSE(parseJson(bad, &error).has_value()) << bad;
        EXPECT_EQ(error.domain(), kJsonErrorDomain);
    }
    Error error;
    // Text that is not valid UTF-8 cannot be written, and the failure comes back as code 2 in the
    // error instead of an exception.
    EXPECT_FALSE(toJsonString(Value("\xc3"), -1, &error).has_value());
    EXPECT_EQ(error.code(), 2);
}

TEST(Error, CarriesCodeMessageAndTheApplicationDomain) {
    Error error = errorWithCode(-1000, "未知错误");
    EXPECT_EQ(error.code(), -1000);
    EXPECT_EQ(error.message(), "未知错误");
    EXPECT_EQ(error.domain(), kAppErrorDomain);
    EXPECT_EQ(error, Error::errorWithCode(-1000, "未知错误"));
    EXPECT_NE(error, errorWithCode(-3000, "未知错误"));
}
