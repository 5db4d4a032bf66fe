#pragma once
// Language servers and other programs on pipes, for the Windows host. A
// program's output is taken with PeekNamedPipe, so a read never waits, and
// what goes to it is written by a thread of its own, so a program that
// reads slowly never holds up a key.
#include <windows.h>

#include <string>
#include <vector>

#include "editor/server_processes.h"

namespace kavro {

class WinServerProcesses : public ServerProcesses {
public:
    ~WinServerProcesses() override;
    int start(const std::vector<std::string>& argv, const std::string& dir, std::string& error) override;
    bool send(int id, std::string_view bytes) override;
    void receive(int id, std::string& output, std::string& errors) override;
    bool running(int id, int* status) override;
    void stop(int id) override;
    bool pump(int wait_ms) override;
    bool any() const;

    struct Child; // defined in win_server_processes.cc

private:
    Child* find(int id);
    std::vector<Child*> children_; // a handle is an index; a stopped child's slot is null
};

} // namespace kavro
