#pragma once
// A fresh editor on a headless terminal for every test.
//
//   start({"file.txt"});          // as editor_main, up to the first command loop
//   run("^X^F f.txt RET");        // keys through the real command loop until input runs out
//   EXPECT_EQ(text(), "abc");     // the current buffer's lines joined with '\n'
//   EXPECT_EQ(message(), "[Aborted]");
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "host/headless/headless_terminal.h"

namespace kavro::testing {

class EditorTest : public ::testing::Test {
protected:
    explicit EditorTest(int cols = 80, int rows = 24) : term(cols, rows), ed(term, term) { term.attach(ed); }
    // An editor that did not leave still holds its file locks: give them up.
    void TearDown() override;

    // The records, bindings and hooks of start-up, without a command line
    // or start-up file.
    void init();
    // Everything editor_main does before its first command loop, with these
    // command-line arguments (the program name is added).
    void start(const std::vector<std::string>& args = {});
    // Queues the key text ("^X^F", "M-x", "RET", literal words; see
    // HeadlessTerminal::keys) and runs command loops until the input is
    // exhausted or the editor leaves. An exit is confirmed through $exithook
    // as editor_main does; then exited() is true and later runs do nothing.
    void run(const std::string& keys);
    // Queues the text literally (blanks included) and runs it.
    void type(const std::string& text);
    bool exited() const { return exited_; }
    int exit_status() const { return ed.loop.exit_status; }

    // A buffer's lines joined with '\n' (the current buffer when no name is given).
    std::string text(const std::string& buffer_name = "");
    Buffer* buffer(const std::string& name);
    // What the message line shows, and the whole terminal as rows joined with '\n'.
    std::string message() const { return term.message_line(); }
    std::string screen() const { return term.screen_text(); }

    HeadlessTerminal term;
    Editor ed;
    // Called when run() or type() finds the input at its end, before the
    // editor is made to give up waiting (a menu or a prompt still open).
    std::function<void()> on_input_end;

private:
    void run_loops();
    bool exited_ = false;
};

// The lines of a buffer joined with '\n'.
std::string buffer_text(const Buffer* b);

} // namespace kavro::testing
