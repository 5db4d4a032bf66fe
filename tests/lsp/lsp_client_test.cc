// The language-server client against a scripted server that misbehaves on
// request, and the message framing on its own.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "commands/tags.h"
#include "editor/buffers.h"
#include "files/file_test_support.h"
#include "lsp/client.h"
#include "lsp/framing.h"
#include "lsp/protocol.h"
#include "support/fixture.h"
#include "support/temp_dir.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

// Small pieces split headers, the empty line and the two-byte é and ü; 1000 bytes hold the whole
// stream, so one feed must yield all three messages. The second body is 11 bytes but 9 characters,
// which catches a length counted in characters, and the empty body must still count as a message.
TEST(LspFraming, WholeBodiesFromPiecesOfAnySize)
{
    std::string stream = frame_message("{\"a\":1}") + frame_message("{\"é\":\"ü\"}") + frame_message("");
    for (size_t piece : {1u, 2u, 7u, 1000u}) {
        MessageReader r;
        std::vector<std::string> got;
        for (size_t i = 0; i < stream.size(); i += piece) {
            r.feed(std::string_view(stream).substr(i, piece));
            std::string body, fault;
            while (r.next(body, fault) == MessageReader::MESSAGE)
                got.push_back(body);
        }
        EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "{\"é\":\"ü\"}", ""})) << "pieces of " << piece;
    }
}

// A length that is no number, a missing one and an absurdly large one each cost exactly one fault.
// The large one must be refused at the header, not waited for. Header names match in any case, and
// other headers are passed over.
TEST(LspFraming, BadHeadersAreFaultsAndTheStreamGoesOn)
{
    struct Case {
        std::string input;
        int faults;
        std::string then;
    } cases[] = {
        {"Content-Length: x\r\n\r\n", 1, "ok"},
        {"X-Other: 1\r\n\r\n", 1, "ok"},
        {"content-length: 2\r\nContent-Type: a\r\n\r\n{}", 0, "{}"},
        {"Content-Length: 99999999999\r\n\r\n", 1, ""},
    };
    for (const Case& c : cases) {
        MessageReader r;
        r.feed(c.input);
        // Only these cases get a good message after the bad one, to show that reading picks up
        // again. The "{}" of the third case is part of its own input.
        if (c.then == "ok")
            r.feed(frame_message("ok"));
        int faults = 0;
        std::string body, fault, last;
        for (MessageReader::Result res; (res = r.next(body, fault)) != MessageReader::NONE;)
            res == MessageReader::FAULT ? ++faults : (last = body, 0);
        // The comma expression gives the message branch an int value too, as both branches of the
        // conditional need a common type.
        EXPECT_EQ(faults, c.faults) << c.input;
        EXPECT_EQ(last, c.then) << c.input;
    }
}

TEST(LspProtocol, StringsAreValidJsonWhateverTheBytes)
{
    std::string out;
    // Ten bytes: the last three are a lone FF and the cut-off sequence E2 82. Each of them becomes
    // its own U+FFFD (EF BF BD), while the whole é passes unchanged.
    append_json_string(out, std::string("a\"\\\n\x01\xC3\xA9\xFF\xE2\x82", 10));
    EXPECT_EQ(out, "\"a\\\"\\\\\\n\\u0001\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_TRUE(is_json(out));
    LspMessage m;
    std::string why;
    EXPECT_FALSE(parse_message("[1,2", m, why));
    // Valid JSON is not enough: an object with neither a method nor an id is refused.
    EXPECT_FALSE(parse_message("{\"jsonrpc\":\"2.0\"}", m, why));
    // Hover contents may mix plain strings and objects with a value; the parts are joined by line
    // ends.
    ASSERT_TRUE(parse_message("{\"id\":4,\"result\":{\"contents\":[\"a\",{\"value\":\"b\"}]}}", m, why));
    EXPECT_EQ(result_hover(m), "a\nb");
    EXPECT_TRUE(result_locations(m).empty()); // the wrong shape gives nothing, and no fault
}

// A test calls serve() to define the server and then open() to visit a file. Defining starts no
// process yet, so tests that need a running server wait for it with settle() or send a command
// that asks it.
class LspTest : public EditorTest {
protected:
    void SetUp() override
    {
        dir = make_temp_dir("kavro-lsp-");
        init();
        command("set $encoding UTF-8");
    }
    // GoogleTest calls this even when SetUp() skipped the test, as ClangdTest's may do, so it has
    // to cope with an empty dir and an editor on which init() never ran. The directory goes last,
    // after the servers that work in it.
    void TearDown() override
    {
        lsp_shutdown(ed);
        EditorTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // The mode follows the program's path as its first argument. A failed ASSERT here leaves only
    // this function, not the test that called it.
    void serve(const std::string& mode)
    {
        ASSERT_EQ(lsp_define_server(ed, "fake", std::string(KAVRO_BINARY_DIR) + "/fake_lsp_server " + mode, "*.c", ""),
                  Status::True);
    }
    std::string path(const std::string& name) { return (dir / name).string(); }
    void open(const std::string& name, const std::string& text)
    {
        write_bytes(path(name), text);
        run("^X^F " + path(name) + " RET");
    }
    // Lets the servers talk until `done` holds (at most a few seconds).
    bool settle(const std::function<bool()>& done)
    {
        // At least one round of idle and poll runs before done is asked, and it is asked again
        // after each further round. Conditions that look into ed.lsp.client test the pointer
        // first, because there may be no client yet.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            lsp_idle(ed);
            lsp_poll(ed, 10);
            if (done())
                return true;
        }
        return false;
    }
    // run() takes spaces as separators between keys, so a command line with spaces in it goes
    // through type().
    void command(const std::string& line)
    {
        term.keys("M-^X");
        term.type(line);
        run("RET");
    }
    // What the server holds as the text of the current buffer.
    std::string server_text()
    {
        lsp_idle(ed);
        // The reply is kept as JSON, quotes and escapes included, so it is compared with
        // json_text() and not with text().
        command("lsp-request \"fake/text\" \"{}\"");
        return ed.lsp.reply;
    }
    std::string json_text()
    {
        std::string out;
        std::string t = text();
        // text() leaves out the last line end, which the server's copy has, so it is added before
        // the string is escaped.
        append_json_string(out, t + "\n");
        return out;
    }
    std::filesystem::path dir;
};

// A host that shows nothing (batch mode) gives no buffer to a server on its
// own: a run that uses no server starts none, and a command that needs one
// still starts it and has its answer.
TEST_F(LspTest, AHostThatShowsNothingStartsAServerOnlyWhenACommandAsks)
{
    serve("normal");
    open("a.c", "int one;\n");
    for (int i = 0; i < 3; ++i) {
        lsp_idle(ed, false);
        lsp_poll(ed, 10);
    }
    // The client object exists by now, since the definition lives there, but no server has been
    // started for the open file.
    EXPECT_TRUE(ed.lsp.client->servers.empty());
    command("lsp-request \"fake/text\" \"{}\"");
    EXPECT_EQ(ed.lsp.client->servers.size(), 1u);
    EXPECT_EQ(ed.lsp.reply, json_text());
}

TEST_F(LspTest, TheServerKeepsTheTextThroughEveryKindOfChange)
{
    serve("normal");
    open("a.c", "int one;\nint two;\nthree\n");
    // The edits are to reach a running server that already has the file, so that they are sent as
    // changes to it.
    ASSERT_TRUE(settle([&] { return ed.lsp.client && !ed.lsp.client->servers.empty() &&
                                    ed.lsp.client->servers[0]->state == LspServer::READY; }));
    EXPECT_EQ(server_text(), json_text());
    // The steps build on each other: each starts from the text the one before it left, so their
    // order matters.
    struct Step {
        const char* what;
        const char* keys;
    } steps[] = {
        {"typing", "M-< x y z"},
        {"a line end", "^E RET q"},
        {"deleting across a line end", "M-< ^N ^A ^D ^D ^B ^H"},
        {"killing and yanking lines", "M-< ^K ^K ^K ^Y ^Y ^Y"},
        {"replace-all", "M-< M-R t ESC TT ESC"},
        {"undo of it all", "^Z ^Z ^Z ^Z"},
        {"é and a tab", "M-> é TAB"},
    };
    for (const Step& s : steps) {
        run(s.keys);
        // Comparing after each step, not once at the end, names the kind of edit that first made
        // the two texts differ.
        EXPECT_EQ(server_text(), json_text()) << s.what;
    }
}

TEST_F(LspTest, ASaveIsToldToTheServer)
{
    serve("normal");
    open("a.c", "int a;\n");
    lsp_idle(ed); // the server gets the file
    // Typing and saving follow each other without an lsp_idle() between them, so the change may
    // still be unsent when the save comes.
    run("x ^X^S");
    lsp_idle(ed);
    command("lsp-request \"fake/saves\" \"{}\"");
    EXPECT_EQ(ed.lsp.reply, "1");
    EXPECT_EQ(server_text(), json_text()); // the change went before the save
}

TEST_F(LspTest, DiagnosticsComeAndGoAndPointVisitsThem)
{
    serve("normal");
    open("a.c", "good\nx bad\nbad y\n");
    ASSERT_TRUE(settle([&] { return ed.lsp.diagnostics == 2; }));
    run("M-<");
    command("lsp-next-diagnostic");
    EXPECT_EQ(message(), "error: bad is not allowed");
    EXPECT_EQ(ed.current_window()->dot_offset, 2);
    command("lsp-next-diagnostic");
    EXPECT_EQ(ed.current_window()->dot_offset, 0);
    command("lsp-next-diagnostic");
    EXPECT_EQ(message(), "[No more diagnostics below]");
    run("M-< ^N ^E ^H ^H ^H ^N ^A ^D");
    EXPECT_TRUE(settle([&] { return ed.lsp.diagnostics == 0; }));
}

TEST_F(LspTest, ErrorsAreMarkedInTheGutterAndColouredInTheText)
{
    serve("normal");
    command("set $linenums TRUE");
    open("a.c", "good\nx bad\n");
    ASSERT_TRUE(settle([&] { return ed.lsp.diagnostics == 1; }));
    // Presses no key; it lets the screen catch up with the diagnostic that came during settle().
    run("");
    std::string rows = screen();
    // Cuts the screen after its second row. The E stands in the column that is blank between
    // number and text on a line without an error.
    EXPECT_EQ(rows.substr(0, rows.find('\n', rows.find('\n') + 1)), " 1 good\n 2Ex bad");
    // Numbers in yellow, the error's mark and its text in light red.
    std::vector<std::string> colours = term.color_rows();
    EXPECT_EQ(colours[0], ".y");
    // One letter per column of " 2Ex bad": y under the 2, R under the E, dots under "x " and RRR
    // under "bad".
    EXPECT_EQ(colours[1], ".yR..RRR");
}

TEST_F(LspTest, DefinitionJumpsAndBackFromTagWordReturns)
{
    serve("normal");
    open("a.c", "int target;\n\nuse target;\n");
    run("M-> ^P ^A M-F");
    command("lsp-definition");
    EXPECT_EQ(line_number(ed.current_buffer(), ed.current_window()->dot_line), 1);
    EXPECT_EQ(ed.current_window()->dot_offset, 4);
    command("back-from-tag-word");
    EXPECT_EQ(line_number(ed.current_buffer(), ed.current_window()->dot_line), 3);
}

TEST_F(LspTest, CompletionReplacesTheWordBeforePoint)
{
    serve("normal");
    open("a.c", "x = al\n");
    run("^E");
    // The server also offers "beta", which does not fit the typed word and must not keep "al" from
    // growing to "alpha".
    run("M-X lsp-complete RET TAB b TAB"); // "al" completes to "alpha", then "alphab" to "alphabet"
    EXPECT_EQ(text(), "x = alphabet");
}

TEST_F(LspTest, RenameChangesEveryFileTheServerNames)
{
    serve("normal");
    open("b.c", "old here\n");
    // The server renames only in documents it has been sent, so b.c has to reach it before the
    // rename is asked for.
    ASSERT_TRUE(settle([&] { return ed.lsp.client && ed.lsp.client->documents.size() == 1; }));
    open("a.c", "int old;\nold = old + 1;\n");
    ASSERT_TRUE(settle([&] { return ed.lsp.client->documents.size() == 2; }));
    run("M-< M-F");
    run("M-X lsp-rename RET fresh RET");
    // The second line takes two edits, at columns 0 and 6. "fresh" is two bytes longer than "old",
    // so applying the first must not shift where the second lands.
    EXPECT_EQ(text(), "int fresh;\nfresh = fresh + 1;");
    EXPECT_EQ(buffer_text(buffer("b.c")), "fresh here");
}

TEST_F(LspTest, UtfSixteenColumnsAreTurnedIntoBytes)
{
    serve("utf16");
    open("a.c", "/* é😀 */ int target;\nuse target;\n");
    run("M-> ^P ^A M-F");
    EXPECT_EQ(server_text(), json_text());
    command("lsp-definition");
    EXPECT_EQ(ed.current_window()->dot_offset, 17); // "int " after the comment, in bytes
    run("M-< é");
    EXPECT_EQ(server_text(), json_text());
}

// Whatever a server does, the editor answers the next key, says what went
// wrong and loses no text.
TEST_F(LspTest, ServersThatMisbehave)
{
    struct Case {
        const char* mode;
        const char* message; // after a hover; "" when the hover succeeds
    } cases[] = {
        {"silent", "[fake did not answer]"},
        {"garbage", ""},
        {"huge", ""},
        {"reorder", ""},
        {"die", "[fake ended before it answered]"},
        {"bytewise", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each round defines "fake" anew with another mode, so the server and the client state of
        // the round before must go first.
        lsp_shutdown(ed);
        lsp_free(ed);
        // Only the silent server is waited for until the time runs out; the
        // others are given all the time they could need (a sanitizer build
        // takes seconds over the 50 MB answer).
        ed.lsp.timeout_ms = std::string(c.mode) == "silent" ? 1000 : 60000;
        // An answer left from the round before could otherwise pass the check on the reply below.
        ed.lsp.reply.clear();
        serve(c.mode);
        open(std::string(c.mode) + ".c", "int v;\n");
        run("M-< M-F ^B");
        command("lsp-hover");
        // The first four bytes tell the answers apart: "hhhh" from the huge one, "int " from the
        // others. In reorder mode a stale answer taken by mistake would begin with "stal".
        if (*c.message)
            EXPECT_EQ(message(), c.message);
        else
            EXPECT_EQ(ed.lsp.reply.substr(0, 4), std::string(c.mode) == "huge" ? "hhhh" : "int ");
        run("M-< k");
        EXPECT_EQ(text(), "kint v;");
    }
}

// The real clangd on a small C project, when it is installed.
class ClangdTest : public LspTest {
protected:
    void SetUp() override
    {
        // Skipping returns at once, before LspTest::SetUp() has made a directory or set up the
        // editor.
        if (std::system("command -v clangd >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "clangd is not installed (Debian package clangd): the clangd tests are skipped";
        LspTest::SetUp();
        ed.lsp.timeout_ms = 20000;
        std::string d = dir.string();
        // Tells clangd how both files are compiled. The directory goes into the JSON unescaped, so
        // its path must hold no quotes or backslashes.
        write_bytes(path("compile_commands.json"),
                    "[{\"directory\":\"" + d + "\",\"file\":\"" + d + "/main.c\",\"arguments\":[\"cc\",\"-c\",\"main.c\"]},"
                    "{\"directory\":\"" + d + "\",\"file\":\"" + d + "/util.c\",\"arguments\":[\"cc\",\"-c\",\"util.c\"]}]\n");
        write_bytes(path("util.h"), "struct point { int x; int y; };\nint scale(int v);\n");
        ASSERT_EQ(lsp_define_server(ed, "clangd", "clangd --background-index=false", "*.c *.h",
                                    "compile_commands.json"),
                  Status::True);
    }
    bool ready()
    {
        return settle([&] {
            return ed.lsp.client && !ed.lsp.client->servers.empty() &&
                   ed.lsp.client->servers[0]->state == LspServer::READY;
        });
    }
};

TEST_F(ClangdTest, DiagnosticsDefinitionHoverCompletionAndRename)
{
    // util.c comes first so that clangd, run without its background index, has seen the body of
    // scale() before the jump from main.c asks for it.
    open("util.c", "#include \"util.h\"\nint scale(int v) { return v * 2; }\n");
    ASSERT_TRUE(ready());
    open("main.c", "#include \"util.h\"\nint main(void) {\n  struct point pt = {1, 2};\n  struct point *p = &pt;\n"
                   "  int total = scale(p->x);\n  return total\n}\n");
    // The missing ';' is an error; mending it clears it.
    EXPECT_TRUE(settle([&] { return ed.lsp.diagnostics > 0; })) << "no diagnostic for a missing ';'";
    // Five lines down from the top is "  return total", where the semicolon is missing.
    run("M-< ^N ^N ^N ^N ^N ^E ;");
    EXPECT_TRUE(settle([&] { return ed.lsp.diagnostics == 0; })) << "the diagnostic stays after the mend";

    // Hover on `total` tells its type.
    run("M-< ^N ^N ^N ^N ^A M-F M-F");
    command("lsp-hover");
    EXPECT_NE(ed.lsp.reply.find("int"), std::string::npos) << ed.lsp.reply;

    // Completion after p-> offers the members.
    run("M-< ^N ^N ^N ^N ^E RET p - >");
    // Hands the new line with "p->" to the server before completion asks about it.
    lsp_idle(ed);
    run("M-X lsp-complete RET y RET");
    EXPECT_NE(text().find("p->y"), std::string::npos) << text();
    // Takes the unfinished "p->y" line out again, so the steps below work on a program that
    // compiles.
    run("^A ^K ^H");

    // The definition of scale is in util.c.
    run("M-< ^N ^N ^N ^N ^A");
    // The search ends behind the match; one step back puts point inside the word.
    run("^S scale ESC ^B");
    command("lsp-definition");
    EXPECT_EQ(ed.current_buffer()->buffer_name, "util.c");
    EXPECT_EQ(line_number(ed.current_buffer(), ed.current_window()->dot_line), 2);
    command("back-from-tag-word");
    EXPECT_EQ(ed.current_buffer()->buffer_name, "main.c");

    // Renaming pt changes both uses.
    run("M-< ^N ^N ^S pt ESC ^B");
    run("M-X lsp-rename RET spot RET");
    EXPECT_NE(text().find("struct point spot = {1, 2};"), std::string::npos) << text();
    EXPECT_NE(text().find("struct point *p = &spot;"), std::string::npos) << text();
}

} // namespace
} // namespace kavro::testing
