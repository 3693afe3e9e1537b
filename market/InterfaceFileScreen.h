#pragma once
// A screen whose views come from its interface file: the file gives a builder that makes the views
// and sets the outlets when the view loads, before viewDidLoad runs.

#include <functional>

namespace zt {

template <class Self, class Base>
class InterfaceFileScreen : public Base {
public:
    using Builder = std::function<void(Self&)>;
    void setNibBuilder(Builder builder) { builder_ = std::move(builder); }

protected:
    void loadView() override {
        Base::loadView();
        if (builder_) builder_(static_cast<Self&>(*this));
    }

private:
    Builder builder_;
};

}  // namespace zt
