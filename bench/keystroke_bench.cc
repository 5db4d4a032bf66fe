// Bytes written in answer to one typed character and one cursor movement,
// and the time to the first screen, for kavro in an 80x24 pseudo-terminal
// on a screenful of text; the same for the peer editors that are installed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/e2e/pty_harness.h"

namespace {

using namespace kavro::e2e;

struct Peer {
    std::string name;
    std::string program;
    std::vector<std::string> args; // before the file name
    std::string before_typing;     // keys that make the next character text
    std::string before_moving;     // keys that make the arrow a movement
};

struct Figures {
    double first_screen_ms = 0;
    size_t typed_bytes = 0;
    size_t moved_bytes = 0;
    bool ok = false;
};

std::string find_program(const std::string& name)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string p = std::string(dir) + name;
        if (::access(p.c_str(), X_OK) == 0)
            return p;
    }
    return {};
}

// Reads until the program has written nothing for quiet_ms.
void settle(PtySession& s, int quiet_ms = 300)
{
    size_t seen = s.output().size();
    int quiet = 0;
    while (quiet < quiet_ms) {
        s.wait_for([](const ScreenModel&) { return false; }, 25);
        if (s.output().size() == seen) {
            quiet += 25;
        } else {
            seen = s.output().size();
            quiet = 0;
        }
    }
}

std::string screenful()
{
    std::string text;
    for (int i = 1; i <= 22; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "line %02d: the quick brown fox jumps over the lazy dog %02d\n", i, i);
        text += line;
    }
    return text;
}

Figures measure(const Peer& peer, const TempDir& dir)
{
    Figures f;
    std::vector<std::string> args = peer.args;
    args.push_back("screen.txt");
    PtySession s(args, 24, 80, dir.path(), test_environment(dir.path()), peer.program);
    bool shown = s.wait_for([](const ScreenModel& m) { return m.contains("line 01:") && m.contains("line 20:"); });
    if (!shown)
        return f;
    f.first_screen_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.started()).count();
    settle(s);
    // To the middle of the screen: row 11, column 30.
    std::string down, right;
    for (int i = 0; i < 10; ++i)
        down += "\x1b[B";
    for (int i = 0; i < 30; ++i)
        right += "\x1b[C";
    s.send(down + right);
    settle(s);
    s.send(peer.before_typing);
    settle(s);
    s.mark();
    s.send("x");
    settle(s);
    f.typed_bytes = s.bytes_since_mark();
    s.send(peer.before_moving);
    settle(s);
    s.mark();
    s.send("\x1b[C");
    settle(s);
    f.moved_bytes = s.bytes_since_mark();
    f.ok = true;
    return f;
}

} // namespace

int main()
{
    std::vector<Peer> peers{{"kavro", kavro_binary(), {}, "", ""}};
    if (std::string p = find_program("vim"); !p.empty())
        peers.push_back({"vim", p, {"-u", "NONE", "-i", "NONE", "-N", "-n", "--cmd", "set ttimeoutlen=20"}, "i", "\x1b"});
    if (std::string p = find_program("nano"); !p.empty())
        peers.push_back({"nano", p, {"--ignorercfiles"}, "", ""});
    if (std::string p = find_program("emacs"); !p.empty())
        peers.push_back({"emacs", p, {"-nw", "-Q"}, "", ""});

    TempDir dir;
    dir.write("screen.txt", screenful());
    constexpr int runs = 15;
    std::printf("%-8s %18s %18s %18s\n", "editor", "first screen (ms)", "bytes per char", "bytes per move");
    for (const Peer& peer : peers) {
        std::vector<double> times;
        Figures last;
        for (int i = 0; i < runs; ++i) {
            Figures f = measure(peer, dir);
            if (!f.ok)
                break;
            times.push_back(f.first_screen_ms);
            last = f;
        }
        if (times.empty()) {
            std::printf("%-8s %18s\n", peer.name.c_str(), "did not start");
            continue;
        }
        std::sort(times.begin(), times.end());
        std::printf("%-8s %18.1f %18zu %18zu\n", peer.name.c_str(), times[times.size() / 2], last.typed_bytes,
                    last.moved_bytes);
    }
    return 0;
}
