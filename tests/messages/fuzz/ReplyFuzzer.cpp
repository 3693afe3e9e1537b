// libFuzzer target: arbitrary bytes decoded as one reply type (ZT_FUZZ_MESSAGE, declared in
// ZT_FUZZ_HEADER). Decoding either fails with zt::DecodingError or gives a message that encodes
// to bytes decoding to an equal message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include ZT_FUZZ_HEADER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        ZT_FUZZ_MESSAGE message = ZT_FUZZ_MESSAGE::parseFromData(bytes);
        std::string encoded = message.data();
        if (static_cast<int32_t>(encoded.size()) != message.serializedSize()) __builtin_trap();
        ZT_FUZZ_MESSAGE again = ZT_FUZZ_MESSAGE::parseFromData(encoded);
        if (!(again == message) || again.hash() != message.hash()) __builtin_trap();
        if (again.description() != message.description()) __builtin_trap();
    } catch (const zt::DecodingError&) {
    }
    return 0;
}
