#pragma once
// Language servers and other programs on pipes, for the POSIX hosts.
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <vector>

#include "editor/server_processes.h"

namespace kavro {

class PosixServerProcesses : public ServerProcesses {
public:
    ~PosixServerProcesses() override;
    int start(const std::vector<std::string>& argv, const std::string& dir, std::string& error) override;
    bool send(int id, std::string_view bytes) override;
    void receive(int id, std::string& output, std::string& errors) override;
    bool running(int id, int* status) override;
    void stop(int id) override;
    bool pump(int wait_ms) override;

    // The descriptors a host waiting for input also watches, so that a
    // program's output wakes it.
    void add_poll_fds(std::vector<pollfd>& fds) const;
    bool any() const;

private:
    struct Child {
        pid_t pid = -1;
        int in = -1, out = -1, err = -1;
        std::string to_send, output, errors;
        bool ended = false;
        int status = 0;
    };
    Child* find(int id);
    void reap(Child& c);
    bool move_bytes(Child& c, short in_ready, short out_ready, short err_ready);
    std::vector<Child> children_; // a handle is an index; a stopped child keeps pid -1
};

} // namespace kavro
