#pragma once
// Interface files: screens built in code, registered under a file name and an identifier (the
// file's initial screen has the empty identifier). A file is looked up under its name plus the
// suffix of the current device's screen class ("~plus" large, "~p6" medium, none on the base
// class); asking for a file or screen that is not registered is an error.

#include "screens/ViewController.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace zt {

class InterfaceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InterfaceFiles {
public:
    using Factory = std::function<ViewControllerPtr()>;

    // `fileName` with its suffix, as the file is named ("Menu~plus").
    static void registerScreen(const std::string& fileName, const std::string& identifier, Factory factory);
    static void registerInitialScreen(const std::string& fileName, Factory factory) {
        registerScreen(fileName, {}, std::move(factory));
    }
    // The suffix for the current device profile.
    static std::string screenClassSuffix();
    // A new screen from the file `name` plus the screen-class suffix; throws InterfaceFileError.
    static ViewControllerPtr instantiate(const std::string& name, const std::string& identifier);
    static ViewControllerPtr instantiateInitial(const std::string& name) { return instantiate(name, {}); }
    static bool contains(const std::string& fileName, const std::string& identifier);
};

}  // namespace zt
