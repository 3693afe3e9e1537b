#pragma once
// The zentar-server program started as a process of its own, with its standard output readable
// (it announces its address on the first line).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zt::server::test {

struct Program {
    pid_t pid = -1;
    FILE* output = nullptr;
};

// The most files the program may open, set by the shell that starts it: its hard limit (the most it
// may raise itself to) and its soft one (in force as it starts); 0 leaves a limit as the test's.
struct OpenFiles {
    size_t hard = 0;
    size_t soft = 0;
};

// `environment` entries ("NAME=value") are added to the test's own environment.
inline Program launch(std::vector<std::string> arguments, const std::vector<std::string>& environment = {}, OpenFiles openFiles = {}) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    arguments.insert(arguments.begin(), ZT_SERVER_PROGRAM);
    std::string limits;
    if (openFiles.soft > 0) limits += "ulimit -Sn " + std::to_string(openFiles.soft) + " && ";
    if (openFiles.hard > 0) limits += "ulimit -Hn " + std::to_string(openFiles.hard) + " && ";
    if (!limits.empty()) arguments.insert(arguments.begin(), {"/bin/sh", "-c", limits + "exec \"$@\"", "sh"});
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    Program program;
    EXPECT_EQ(posix_spawn(&program.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    program.output = ::fdopen(pipeEnds[0], "r");
    return program;
}

// The base address the program announced ("http://127.0.0.1:PORT"), or "" when it said nothing.
inline std::string announcedBase(Program& program) {
    char line[256] = {};
    if (!std::fgets(line, sizeof line, program.output)) return {};
    std::string announced(line);
    auto at = announced.find("serving on http://127.0.0.1:");
    if (at == std::string::npos) return {};
    std::string base = announced.substr(at + 11);
    while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.pop_back();
    return base;
}

// Waits for the program's end: its exit status, or -1 when a signal ended it.
inline int exitStatus(Program& program) {
    int status = 0;
    ::waitpid(program.pid, &status, 0);
    std::fclose(program.output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zt::server::test
