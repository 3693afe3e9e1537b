/*
 * Two helpers built on protobuf reflection: messageText prints a message on one line for the
 * journal, and encodeWithoutRequiredField encodes a copy that lacks one required field.
 */
#include "ServiceDispatch.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>

namespace zt::server {

std::string messageText(const google::protobuf::Message& message) {
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.SetUseUtf8StringEscaping(true);
    std::string text;
    printer.PrintToString(message, &text);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string encodeWithoutRequiredField(const google::protobuf::Message& message) {
    std::unique_ptr<google::protobuf::Message> copy(message.New());
    copy->CopyFrom(message);
    const auto* descriptor = copy->GetDescriptor();
    const auto* reflection = copy->GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const auto* field = descriptor->field(i);
        // Only the first set required field in declaration order is cleared; with none set, the
        // copy encodes like the message.
        if (field->is_required() && reflection->HasField(*copy, field)) {
            reflection->ClearField(copy.get(), field);
            break;
        }
    }
    // The partial serializer skips the check that required fields are set, which the cleared copy
    // would fail.
    return copy->SerializePartialAsString();
}

}  // namespace zt::server
