#pragma once
// Interface files by screen class: a file is asked for by its plain name and the variant of the
// current screen class ("~plus", "~p6" or none) is used. A file or screen that is not registered
// is an error (InterfaceFileError), never a silent empty screen.

#include "screens/InterfaceFiles.h"

#include <string>

namespace zt {

// An interface file, named without its screen-class suffix.
class Storyboard {
public:
    explicit Storyboard(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // A new screen: the file's initial one, or the one registered under `identifier`.
    ViewControllerPtr instantiateInitialViewController() const { return InterfaceFiles::instantiateInitial(name_); }
    ViewControllerPtr instantiateViewController(const std::string& identifier) const {
        return InterfaceFiles::instantiate(name_, identifier);
    }

private:
    std::string name_;
};

// The interface file `name` of the application, in the variant of the current screen class.
inline Storyboard zentarStoryboardWithName(const std::string& name) { return Storyboard(name); }

}  // namespace zt
