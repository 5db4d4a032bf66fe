#pragma once
// Programs that run beside the editor and talk to it over pipes (language
// servers). The host starts them and moves their bytes without ever
// blocking: what a program writes waits in a buffer until the editor asks
// for it, and what the editor sends waits until the pipe takes it.
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

class ServerProcesses {
public:
    virtual ~ServerProcesses() = default;

    // Starts argv[0] (found along PATH) in `dir`, its standard input and
    // output on pipes. A handle >= 0, or -1 with the reason in `error`.
    virtual int start(const std::vector<std::string>& argv, const std::string& dir, std::string& error) = 0;
    // Queues bytes for the program's standard input; false once it has gone.
    virtual bool send(int id, std::string_view bytes) = 0;
    // Moves what the program wrote to standard output (and to standard
    // error, into `errors`) onto the ends of the strings.
    virtual void receive(int id, std::string& output, std::string& errors) = 0;
    // False once the program has ended and all it wrote was received;
    // `status` is then its exit status (128 + a signal).
    virtual bool running(int id, int* status = nullptr) = 0;
    // Ends the program (if it still runs) and forgets the handle.
    virtual void stop(int id) = 0;
    // Moves bytes both ways, waiting at most `wait_ms` (0: not at all) for
    // a program to write something. True when something arrived.
    virtual bool pump(int wait_ms) = 0;
};

} // namespace kavro
