// The macro line runner: the input is a macro buffer, one line per line
// feed, run on a headless editor in restricted mode. Numeric arguments are
// cut and loops stop after a budget of turns (see fuzz_editor.h), so only a
// crash, a hang of another kind or a broken invariant is reported.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "macro/exec.h"
#include "text/line_edit.h"
#include "text/text_store.h"
#include "support/fuzz_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kavro::fuzz::FuzzEditor fe;
    kavro::Editor& ed = fe.ed;
    kavro::insert_string(ed, "The quick brown fox\r\tjumps over\rthe lazy dog.\r");

    kavro::Buffer* b = kavro::find_buffer(ed, "[fuzz]", true, kavro::BUF_HIDDEN);
    if (!b)
        return 0;
    for (std::string_view line : kavro::fuzz::split_input(text, "\n", SIZE_MAX))
        kavro::append_line(ed, b, line);
    kavro::execute_macro_buffer(ed, b);
    if (ed.macro.depth != 0 || ed.macro.eval_depth != 0 || ed.macro.tables.size() != 1)
        std::abort(); // an execution left its state behind

    // A few keys, so that the bindings and hooks the macro made run too.
    fe.term.raw("ab cd\r\x06\x02\x1b" "f");
    fe.run_keys();
    return 0;
}
