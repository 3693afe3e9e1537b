/*
 * Builds the encoding, stream output and text of any message from its virtual hooks.
 */
#include "protobuf/Message.h"

namespace zt {

std::string Message::data() const {
    std::string bytes(static_cast<size_t>(serializedSize()), '\0');
    serializeTo(bytes.data());
    return bytes;
}

void Message::writeToCodedOutputStream(CodedOutputStream& output) const {
    // Sizing first fills the caches serializeTo relies on; commit then moves past what it wrote.
    size_t size = static_cast<size_t>(serializedSize());
    output.commit(serializeTo(output.reserve(size)));
}

std::string Message::description() const {
    std::string out;
    writeDescriptionTo(out, "");
    return out;
}

}  // namespace zt
