#pragma once
// The extension registry of a schema file. No schema declares extensions, so every registry is
// empty; decoding accepts one and never consults it.

namespace zt {

class ExtensionRegistry {
public:
    static const ExtensionRegistry& empty() {
        static const ExtensionRegistry registry;
        return registry;
    }
};

}  // namespace zt
