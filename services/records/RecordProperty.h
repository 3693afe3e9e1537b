#pragma once
// A stored property of a plain record: a getter `name()` and a setter `setName(v)` that only stores.

#include <utility>

#define ZT_RECORD_PROPERTY(Type, name, Name, initial)          \
public:                                                        \
    const Type& name() const { return name##_; }               \
    void set##Name(Type value) { name##_ = std::move(value); } \
                                                               \
private:                                                       \
    Type name##_ = initial;
