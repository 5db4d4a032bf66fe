// Evaluation of one token, and reading the arguments of a macro line.
#include "display/display.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "macro/eval.h"
#include "macro/values.h"

namespace kavro {

namespace {

// The '#' class: successive reads give a buffer's lines, then "<END>".
std::string read_buffer_line(Editor& ed, Buffer* b)
{
    TextWindow* w = ed.current_window();
    Buffer* cb = ed.current_buffer();
    if (b->window_count > 0 && w && cb) {
        cb->dot_line = w->dot_line;
        cb->dot_offset = w->dot_offset;
    }
    if (b->dot_line == b->header || !b->dot_line)
        return "<END>";
    Line* lp = b->dot_line;
    int32_t from = std::min(b->dot_offset, int32_t{lp->used});
    std::string value(lp->text() + from, static_cast<size_t>(std::min<int32_t>(lp->used - from, TOKEN_SIZE)));
    b->dot_line = lp->next;
    b->dot_offset = 0;
    if (b->window_count > 0 && w && cb) {
        w->dot_line = cb->dot_line;
        w->dot_offset = 0;
        w->flags |= WIN_MOVE;
    }
    return value;
}

std::optional<std::string> evaluate_nested(Editor& ed, std::string_view token)
{
    switch (token_class(token)) {
    case TOK_EMPTY: return std::string();
    case TOK_PROMPT: {
        std::string shown = evaluate_token(ed, token.substr(1)).value_or("");
        message_write(ed, "%s", shown);
        std::string reply;
        if (read_string(ed, reply, static_cast<int>(TOKEN_SIZE), char_to_key('\r')) == Status::Abort)
            return std::nullopt;
        return reply;
    }
    case TOK_BUFFER: {
        std::string name = evaluate_token(ed, token.substr(1)).value_or("");
        Buffer* b = find_buffer(ed, name, false, 0);
        if (!b)
            return std::nullopt;
        return read_buffer_line(ed, b);
    }
    case TOK_USER: return user_variable_value(ed, token.substr(1));
    case TOK_ENV: return env_variable_value(ed, token.substr(1));
    case TOK_FUNCTION: return evaluate_function(ed, std::string(token.substr(1)));
    case TOK_DIRECTIVE:
    case TOK_LABEL: return std::nullopt;
    case TOK_STRING: return std::string(token.substr(1));
    default: return std::string(token);
    }
}

} // namespace

// Functions take their arguments from the following tokens, so one line can
// nest evaluations as deep as it is long: past EVAL_DEPTH_MAX the innermost
// gives none, and so does the outermost once they have all returned.
std::optional<std::string> evaluate_token(Editor& ed, std::string_view token)
{
    MacroState& m = ed.macro;
    if (m.eval_depth == 0)
        m.eval_too_deep = false;
    if (m.eval_depth >= EVAL_DEPTH_MAX) {
        if (!m.eval_too_deep)
            message_force(ed, "%Expression nested too deeply");
        m.eval_too_deep = true;
        return std::nullopt;
    }
    ++m.eval_depth;
    std::optional<std::string> value = evaluate_nested(ed, token);
    if (--m.eval_depth == 0 && m.eval_too_deep)
        return std::nullopt;
    return value;
}

std::string read_raw_token(Editor& ed, size_t capacity)
{
    MacroState& m = ed.macro;
    std::string token;
    m.exec_cursor = read_token(m.exec_line, m.exec_cursor, token, capacity);
    return token;
}

Status read_argument(Editor& ed, std::string& value)
{
    MacroState& m = ed.macro;
    bool saved = m.from_macro;
    m.from_macro = true;
    // One character more than a token holds tells a cut token from a full one.
    std::string token = read_raw_token(ed, TOKEN_SIZE + 1);
    m.argument_cut = token.size() >= TOKEN_SIZE;
    if (m.argument_cut)
        token.resize(TOKEN_SIZE - 1);
    std::optional<std::string> v = evaluate_token(ed, token);
    m.from_macro = saved;
    if (!v) {
        value.clear();
        // Nested too deeply: the line is given up, not run with a value.
        return m.eval_depth == 0 && m.eval_too_deep ? Status::Abort : Status::False;
    }
    value = std::move(*v);
    if (value.size() >= TOKEN_SIZE) {
        value.resize(TOKEN_SIZE - 1);
        m.argument_cut = true;
    }
    return Status::True;
}

} // namespace kavro
