// Screen images: allocation, resizing and what happens when memory runs out.
#include "display/display.h"
#include "support/fixture.h"

namespace kavro::testing {
namespace {

class ImagesTest : public EditorTest {
protected:
    void SetUp() override
    {
        init();
        update_display(ed, 1);
    }
};

// The images hold the largest screen, so a new size clears them and asks
// for no memory; a screen without images gets new ones, or keeps none and
// says why.
TEST_F(ImagesTest, ResizeKeepsTheImagesOrSaysMemoryRanOut)
{
    Screen* s = ed.current_screen();
    ed.store.fail_alloc = [](size_t) { return true; };
    EXPECT_TRUE(resize_screen_images(ed, *s, 23, 60));
    Screen bare;
    EXPECT_FALSE(resize_screen_images(ed, bare, 23, 60));
    ed.store.fail_alloc = nullptr;
    EXPECT_TRUE(term.error_boxes.empty()); // no question that ends the editor
    EXPECT_EQ(ed.vars.lastmesg, "[OUT OF MEMORY]");
    EXPECT_TRUE(bare.virtual_image.empty());

    EXPECT_EQ(s->cols, 60);
    EXPECT_EQ(ed.term.cols, 60);
    EXPECT_EQ(ed.term.margin, 6);
    EXPECT_EQ(ed.term.scroll_size, 48);
    update_display(ed, 1);
    EXPECT_EQ(term.row_text(22), std::string("==== () == main ").append(44, '='));
    EXPECT_TRUE(resize_screen_images(ed, *s, 23, 80));
    update_display(ed, 1);
    EXPECT_EQ(term.row_text(22), std::string("==== () == main ").append(64, '='));
}

TEST_F(ImagesTest, FailedAllocationLeavesNoImages)
{
    Screen s;
    int calls = 0;
    // The first five requests succeed and the sixth fails, so rows already allocated have to be
    // released again.
    ed.store.fail_alloc = [&](size_t) { return ++calls > 5; }; // fails part way through
    EXPECT_FALSE(alloc_screen_images(ed, s, 10, 40));
    ed.store.fail_alloc = nullptr;
    EXPECT_TRUE(s.virtual_image.empty());
    EXPECT_TRUE(s.physical_image.empty());
    EXPECT_TRUE(alloc_screen_images(ed, s, 1, 40));
    EXPECT_EQ(s.rows, 2) << "a screen has at least two rows";
    free_screen_images(ed, s);
    EXPECT_TRUE(s.virtual_image.empty());
    // Working on a screen outside the editor's own must not leave the display selecting it, as s
    // ends with this test.
    EXPECT_EQ(ed.display.selected, ed.current_screen());
}

TEST_F(ImagesTest, BellShowsOnTheMessageLineAndTheCursorStays)
{
    type("abc");
    ring_bell(ed);
    EXPECT_EQ(term.bells, 1);
    // 73 blanks and the six characters of "Beep !" end at column 78, one short of the right edge.
    EXPECT_EQ(message(), std::string(73, ' ') + "Beep !");
    EXPECT_EQ(term.cursor_row(), 0);
    EXPECT_EQ(term.cursor_col(), 3);
}

} // namespace
} // namespace kavro::testing
