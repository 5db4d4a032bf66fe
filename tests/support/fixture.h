#pragma once
// A fresh editor on a headless terminal for every test.
#include <gtest/gtest.h>

#include <string>

#include "core/editor.h"
#include "host/headless/headless_terminal.h"

namespace kavro::testing {

class EditorTest : public ::testing::Test {
protected:
    explicit EditorTest(int cols = 80, int rows = 24) : term(cols, rows), ed(term, term) { term.attach(ed); }

    HeadlessTerminal term;
    Editor ed;
};

} // namespace kavro::testing
