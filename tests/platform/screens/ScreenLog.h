/*
 * Each lifecycle callback appends one entry to the log the screen was built with, so screens
 * sharing one log show the interleaved order of their events.
 */
#pragma once
// A screen that records its lifecycle events into a shared log as "<name> <event>".

#include "screens/ViewController.h"

#include <string>
#include <vector>

namespace zt::test {

using EventLog = std::vector<std::string>;

class LoggingScreen : public ViewController {
public:
    LoggingScreen(std::string name, EventLog& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
    void viewDidLoad() override { add("load"); }
    void viewWillAppear(bool) override { add("will-appear"); }
    void viewDidAppear(bool) override { add("did-appear"); }
    void viewWillDisappear(bool) override { add("will-disappear"); }
    void viewDidDisappear(bool) override { add("did-disappear"); }
    // Layout passes are only counted, which keeps them out of the event log.
    void viewDidLayoutSubviews() override { ++layouts; }
    int layouts = 0;

private:
    void add(const char* event) { log_.push_back(name_ + " " + event); }
    std::string name_;
    // The log is held by reference and must outlive the screen.
    EventLog& log_;
};

inline std::shared_ptr<LoggingScreen> screen(const std::string& name, EventLog& log) {
    return std::make_shared<LoggingScreen>(name, log);
}

}  // namespace zt::test
