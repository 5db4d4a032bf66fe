#pragma once
// An initialised editor that runs macro text and evaluates expressions.
#include <sstream>
#include <string>

#include "app/startup.h"
#include "display/display.h"
#include "macro/eval.h"
#include "macro/exec.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {

class MacroTest : public EditorTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor_init(ed));
        update_display(ed, 1); // the first, full redraw clears the message line
    }

    // A hidden buffer holding the text, one line per '\n'.
    Buffer* macro_buffer(const std::string& text, const std::string& name = "[test]")
    {
        Buffer* b = find_buffer(ed, name, true, BUF_HIDDEN);
        clear_buffer(ed, b);
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            append_line(ed, b, line);
        return b;
    }
    Status run_macro(const std::string& text) { return execute_macro_buffer(ed, macro_buffer(text)); }
    // The value of one expression, as an argument of a macro line.
    std::string eval(const std::string& expression)
    {
        ed.macro.exec_line = expression;
        ed.macro.exec_cursor = 0;
        std::string value;
        if (read_argument(ed, value) != Status::True)
            return "<none>";
        return value;
    }
    std::string var(const std::string& name) { return user_variable_value(ed, name); }
    // The last message filed or shown.
    std::string last_message()
    {
        std::string shown = message();
        return shown.empty() && !term.message_history.empty() ? term.message_history.back() : shown;
    }
};

} // namespace kavro::testing
