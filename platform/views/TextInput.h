#pragma once
// What a view that takes typed text offers the keyboard: the window hands it the host's text
// input, IME composition and the return key while it is first responder, and shows its input view.

#include <memory>
#include <string>

namespace zt {

class View;

class TextInput {
public:
    virtual ~TextInput() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual bool hasText() const = 0;
    // Text being composed by an input method, shown but not yet part of the text; empty ends it.
    virtual void setMarkedText(const std::string&) {}
    virtual void returnKeyPressed() {}
    // The view shown at the bottom of the window while editing; null for the standard keyboard.
    virtual std::shared_ptr<View> inputView() const { return nullptr; }
};

}  // namespace zt
