#pragma once
// The stored editor variables ($name in the macro language). Variables that
// are derived from other state ($curline, $cbufname, ...) are not kept here;
// the macro language computes them when they are read.
#include <cstdint>
#include <string>

#include "text/keycode.h"

namespace kavro {

// The widest tab stop $hardtab and $softtab take: no row of a terminal is
// wider, and columns stay far from the end of an int.
constexpr int32_t TAB_WIDTH_MAX = 1000;

struct Vars {
    bool abbell = false;
    bool abcap = false;
    bool abquick = false;
    int32_t acount = 256;
    int32_t asave = 256;
    bool debug = false;
    std::string deskcolor = "BLACK";
    bool diagflag = false;
    bool discmd = true;
    bool disinp = true;
    bool disphigh = false;
    bool dispundo = false;
    bool dispwhite = false;
    int32_t fillcol = 72;
    bool flicker = true;
    std::string fmtlead;
    int32_t gflags = 1; // 1: make the first command-line file current; 2: no clear on full redraw; 4: exit confirmed
    int32_t hardtab = 8;
    int32_t hilight = 10;
    int32_t hjump = 1;
    bool hscrlbar = true;
    bool hscroll = true;
    KeyCode isterm = KEY_CTRL | '[';
    int32_t lastkey = 0;
    std::string lastmesg;
    bool linenums = false; // a gutter of line numbers at the left of each window
    std::string lterm;
    int32_t mmove = 1;
    bool modeflag = true;
    bool msflag = true;
    bool newscreen = false;
    std::string os;
    int32_t overlap = 2;
    std::string palette;
    std::string paralead = " \t";
    bool popflag = true;
    bool popwait = true;
    bool posflag = false;
    std::string rval = "0";
    int32_t searchpnt = 0;
    int32_t seed = 1;
    int32_t softtab = 0;
    std::string sres;
    int32_t ssave = 1;
    bool sscroll = false;
    bool status = true;
    KeyCode sterm = KEY_CTRL | '[';
    int32_t target = 0;
    bool timeflag = false;
    bool undoflag = true;
    bool vscrlbar = true;
    std::string wchars;
    int32_t xpos = 0;
    int32_t ypos = 0;
    bool yankflag = false;
};

constexpr int32_t GFLAG_FIRST_FILE = 1;
constexpr int32_t GFLAG_NO_CLEAR = 2;
constexpr int32_t GFLAG_EXIT = 4;

} // namespace kavro
