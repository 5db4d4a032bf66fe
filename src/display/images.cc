// The screen images: allocation, release, resizing and the choice of the
// screen that the display writes to.
#include <cstring>
#include <new>

#include "display/display.h"
#include "editor/editor.h"
#include "text/undo.h"

namespace kavro {

namespace {

using Image = std::vector<VideoLine*>;

// One editor_free per row is enough, because new_row puts glyphs and text in the same block as the
// record. The emptied image is what free_screen_images takes as "no images".
void free_image(Image& image)
{
    for (VideoLine* v : image)
        editor_free(v);
    image.clear();
    image.shrink_to_fit();
}

size_t row_capacity(const Editor& ed) { return static_cast<size_t>(ed.term.max_cols > 0 ? ed.term.max_cols : 1); }

// A row as new: blank, in the default colours.
void clear_row(Editor& ed, VideoLine* v, uint32_t flags)
{
    size_t cols = row_capacity(ed);
    VideoLine fresh;
    fresh.flags = flags;
    fresh.glyphs = v->glyphs;
    fresh.text = v->text;
    fresh.roles = v->roles;
    *v = fresh;
    std::memset(v->glyphs, 0, cols * sizeof(uint32_t));
    std::memset(v->text, ' ', cols);
    std::memset(v->roles, 0, cols);
}

// One block per row: the record, max_cols glyph numbers, then max_cols
// characters of text and max_cols colour roles.
VideoLine* new_row(Editor& ed, uint32_t flags)
{
    size_t cols = row_capacity(ed);
    void* block = editor_alloc(ed, sizeof(VideoLine) + cols * sizeof(uint32_t) + 2 * cols);
    if (!block)
        return nullptr;
    VideoLine* v = new (block) VideoLine();
    v->glyphs = reinterpret_cast<uint32_t*>(v + 1);
    v->text = reinterpret_cast<char*>(v->glyphs + cols);
    v->roles = reinterpret_cast<uint8_t*>(v->text + cols);
    clear_row(ed, v, flags);
    return v;
}

bool make_image(Editor& ed, Image& image, uint32_t flags)
{
    size_t rows = static_cast<size_t>(ed.term.max_rows > 0 ? ed.term.max_rows : 1);
    image.reserve(rows);
    for (size_t r = 0; r < rows; ++r) {
        VideoLine* v = new_row(ed, flags);
        if (!v) {
            // Rows made so far are released, so the caller gets a full image or an empty one.
            free_image(image);
            return false;
        }
        image.push_back(v);
    }
    return true;
}

void set_driver_size(Editor& ed, int rows, int cols)
{
    TermDriver& t = ed.term;
    // Margin and scroll step depend on the width alone: 80 columns give 8 and 64, 85 give 8 and
    // 69.
    if (cols != t.cols) {
        t.margin = cols / 10;
        t.scroll_size = cols - 2 * (cols / 10);
    }
    t.rows = rows;
    t.cols = cols;
}

// Images for a screen of the given size; false (and nothing kept) when memory runs out.
void clamp_size(const Editor& ed, int& rows, int& cols)
{
    if (rows < 2)
        rows = 2;
    if (rows > ed.term.max_rows)
        rows = ed.term.max_rows;
    if (cols < 1)
        cols = 1;
    if (cols > ed.term.max_cols)
        cols = ed.term.max_cols;
}

bool make_images(Editor& ed, int& rows, int& cols, Image& vimage, Image& pimage)
{
    clamp_size(ed, rows, cols);
    if (!make_image(ed, vimage, 0))
        return false;
    if (!make_image(ed, pimage, VL_INVALID)) {
        free_image(vimage);
        return false;
    }
    return true;
}

// Gives the screen new images of the size (clamped as make_images does);
// false, with the old images kept, when memory runs out.
bool replace_images(Editor& ed, Screen& s, int rows, int cols)
{
    // Images hold the largest screen: one of another size is the same
    // images cleared, without the memory given back and taken again.
    size_t most = static_cast<size_t>(ed.term.max_rows > 0 ? ed.term.max_rows : 1);
    if (s.virtual_image.size() == most && s.physical_image.size() == most) {
        clamp_size(ed, rows, cols);
        for (VideoLine* v : s.virtual_image)
            clear_row(ed, v, 0);
        for (VideoLine* v : s.physical_image)
            clear_row(ed, v, VL_INVALID);
        s.rows = rows;
        s.cols = cols;
        return true;
    }
    Image vimage, pimage;
    if (!make_images(ed, rows, cols, vimage, pimage))
        return false;
    free_image(s.virtual_image);
    free_image(s.physical_image);
    s.virtual_image = std::move(vimage);
    s.physical_image = std::move(pimage);
    s.rows = rows;
    s.cols = cols;
    return true;
}

} // namespace

bool alloc_screen_images(Editor& ed, Screen& s, int rows, int cols)
{
    TermDriver& t = ed.term;
    if (rows < 2)
        rows = 2;
    // The driver gets its size and origin before open is called.
    set_driver_size(ed, rows > t.max_rows ? t.max_rows : rows, cols > t.max_cols ? t.max_cols : cols);
    t.row_origin = 0;
    t.col_origin = 0;
    t.ops->open(ed);
    t.ops->key_open();
    t.ops->reverse(0);
    if (!replace_images(ed, s, rows, cols))
        return false;
    s.row_origin = 0;
    s.col_origin = 0;
    // The first screen to get images becomes the selected one; later ones wait for
    // select_screen_for_display.
    if (!ed.display.selected)
        ed.display.selected = &s;
    return true;
}

void free_screen_images(Editor& ed, Screen& s)
{
    if (s.virtual_image.empty() && s.physical_image.empty())
        return;
    select_screen_for_display(ed, s);
    free_image(s.virtual_image);
    free_image(s.physical_image);
    // The selected screen has just lost its images, so the pointer must not stay. The front screen
    // takes over if it is another one and has images; otherwise nothing is selected.
    ed.display.selected = nullptr;
    Screen* front = ed.store.screen_list;
    if (front && front != &s && !front->virtual_image.empty())
        select_screen_for_display(ed, *front);
}

bool resize_screen_images(Editor& ed, Screen& s, int rows, int cols)
{
    if (!replace_images(ed, s, rows, cols)) {
        refuse_for_memory(ed);
        return false;
    }
    select_screen_for_display(ed, s);
    for (TextWindow* w = s.first_window; w; w = w->next)
        w->flags |= WIN_HARD | WIN_MODE;
    ed.display.full_redraw = true;
    ed.term.ops->screen_resize(ed, s);
    return true;
}

void select_screen_for_display(Editor& ed, Screen& s)
{
    TermDriver& t = ed.term;
    // Flushed first, while the old origin and size are still in force.
    t.ops->flush();
    t.row_origin = s.row_origin;
    t.col_origin = s.col_origin;
    set_driver_size(ed, s.rows, s.cols);
    ed.display.selected = &s;
    t.ops->screen_select(ed, s);
    t.force_move = true;
}

void display_shutdown(Editor& ed)
{
    clear_message_line_always(ed);
    // Rows count from 0, so this is the row just below the last one of the screen. The cursor move
    // is flushed before the terminal is closed.
    move_cursor(ed, ed.term.rows, 0);
    ed.term.ops->flush();
    ed.term.ops->close();
    ed.term.ops->key_close();
}

} // namespace kavro
