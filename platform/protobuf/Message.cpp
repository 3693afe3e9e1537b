#include "protobuf/Message.h"

namespace zt {

std::string Message::data() const {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(serializedSize()));
    {
        CodedOutputStream output(bytes);
        writeToCodedOutputStream(output);
    }
    return bytes;
}

std::string Message::description() const {
    std::string out;
    writeDescriptionTo(out, "");
    return out;
}

}  // namespace zt
