// The screen font: loaded from the settings file at start, chosen in the
// dialog "FONTS" among the fixed-pitch faces and their sizes, optionally
// saved; every screen then takes the rows and columns that fit its window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/bindings.h"
#include "editor/editor.h"
#include "display/screens.h"
#include "host/win32/win_dialog_template.h"
#include "host/win32/win_host.h"
#include "display/display.h"

namespace kavro {

// Without a CharSet setting the other font settings are not read at all. In that case, and when
// the font cannot be made, a null font_ is filled with the stock font. own_font_ records which
// kind it is, since only a created font is deleted later.
void WinHost::load_screen_font()
{
    std::string charset = profile_string("CharSet", "");
    font_is_oem_ = false;
    if (!charset.empty()) {
        LOGFONTA lf{};
        // The dialog saves CharSet as a number, but a word works too: "255" becomes OEM_CHARSET
        // through atoi, "OEM" is matched in lower case by its first three letters, and other words
        // mean ANSI.
        if (charset[0] >= '0' && charset[0] <= '9')
            lf.lfCharSet = static_cast<BYTE>(std::atoi(charset.c_str()));
        else
            lf.lfCharSet = lower(charset).compare(0, 3, "oem") == 0 ? OEM_CHARSET : ANSI_CHARSET;
        lf.lfHeight = static_cast<LONG>(profile_int("FontHeight", 0));
        lf.lfWidth = static_cast<LONG>(profile_int("FontWidth", 0));
        lf.lfWeight = static_cast<LONG>(profile_int("FontWeight", FW_NORMAL));
        lf.lfPitchAndFamily = FIXED_PITCH;
        std::string name = profile_string("FontName", "").substr(0, LF_FACESIZE - 1);
        // lf was cleared to zero and at most 31 characters are copied, so the face name ends in a
        // null.
        std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        if (HFONT f = CreateFontIndirectA(&lf)) {
            font_ = f;
            own_font_ = true;
            font_is_oem_ = lf.lfCharSet == OEM_CHARSET;
        }
    }
    if (!font_) {
        font_ = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
        own_font_ = false;
    }
    compute_metrics();
}

namespace {

constexpr int FONT_FACES = 300, FONT_SIZES = 320, FONT_BOLD = 331, FONT_ANSI = 341, FONT_OEM = 342;
constexpr int FONT_COLS = 351, FONT_ROWS = 352, FONT_SAMPLE = 361, FONT_SAVE = 370;

INT_PTR CALLBACK font_dialog_proc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(d, DWLP_USER, lp);
    auto* h = reinterpret_cast<WinHost*>(GetWindowLongPtrW(d, DWLP_USER));
    return h ? h->font_dialog_message(d, msg, wp, lp) : FALSE;
}

int CALLBACK collect_faces(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM lp)
{
    reinterpret_cast<std::vector<std::string>*>(lp)->push_back(lf->lfFaceName);
    return 1;
}

// Holds copies, because the structures behind the callback's pointers are not to be used after it
// returns.
struct SizeFound {
    LOGFONTA lf;
    TEXTMETRICA tm;
    DWORD type;
};

int CALLBACK collect_sizes(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM lp)
{
    reinterpret_cast<std::vector<SizeFound>*>(lp)->push_back(SizeFound{*lf, *tm, type});
    return 1;
}

// A positive lfHeight asks for a cell height, the same measure as tmHeight, so a height read from
// one font can be given back here. A zero height or width leaves the choice to Windows. The font
// made may turn out as another face than the one named, so font_dialog_faces measures what it got.
// The caller owns the result.
HFONT make_font(int height, int width, int weight, int charset, const std::string& face, bool draft)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfQuality = draft ? DRAFT_QUALITY : DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FIXED_PITCH;
    face.substr(0, LF_FACESIZE - 1).copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

} // namespace

// Selects the font (the system fixed font when there is none) into a device
// context of the frame and reads its metrics and face name.
void WinHost::measure_font(HFONT f, TEXTMETRICA& tm, std::string& face) const
{
    HDC dc = GetDC(frame_);
    SetMapMode(dc, MM_TEXT);
    HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FIXED_FONT));
    tm = TEXTMETRICA{};
    GetTextMetricsA(dc, &tm);
    char name[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof name, name);
    face = name;
    // The old object goes back before the context is released: a font must not be deleted while it
    // is selected, and font_dialog_faces deletes f right after this call.
    SelectObject(dc, old);
    ReleaseDC(frame_, dc);
}

// Runs the modal dialog. When it returns IDOK, font_dialog_message has already replaced font_, so
// only what depends on the font is left to do: the editor's character set flag, then the metrics,
// then the screens. Cancel and a dialog that could not be created both give false.
bool WinHost::choose_screen_font()
{
    DialogTemplate t("FONTS", 236, 164);
    t.item(BS_GROUPBOX, 6, 4, 70, 40, -1, CTL_BUTTON, "&Characters");
    t.item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 12, 16, 58, 10, FONT_ANSI, CTL_BUTTON, "&ANSI");
    t.item(BS_AUTORADIOBUTTON, 12, 28, 58, 10, FONT_OEM, CTL_BUTTON, "&OEM");
    t.item(SS_LEFT, 82, 4, 80, 10, -1, CTL_STATIC, "&Face:");
    t.item(LBS_STANDARD | LBS_NOINTEGRALHEIGHT | WS_TABSTOP | WS_GROUP, 82, 14, 96, 56, FONT_FACES, CTL_LISTBOX, "");
    t.item(SS_LEFT, 184, 4, 46, 10, -1, CTL_STATIC, "Si&ze:");
    t.item(CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP, 184, 14, 46, 56, FONT_SIZES, CTL_COMBOBOX, "");
    t.item(BS_AUTOCHECKBOX | WS_TABSTOP, 12, 50, 58, 10, FONT_BOLD, CTL_BUTTON, "&Bold");
    t.item(SS_LEFT, 6, 76, 40, 10, -1, CTL_STATIC, "Maximum: ");
    t.item(SS_RIGHT, 46, 76, 18, 10, FONT_COLS, CTL_STATIC, "80");
    t.item(SS_CENTER, 64, 76, 10, 10, -1, CTL_STATIC, "x");
    t.item(SS_LEFT, 74, 76, 18, 10, FONT_ROWS, CTL_STATIC, "25");
    t.item(ES_MULTILINE | ES_READONLY | WS_BORDER | WS_DISABLED, 6, 90, 224, 48, FONT_SAMPLE, CTL_EDIT, "");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 30, 144, 50, 14, IDOK, CTL_BUTTON, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 93, 144, 50, 14, FONT_SAVE, CTL_BUTTON, "&Save");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 156, 144, 50, 14, IDCANCEL, CTL_BUTTON, "Cancel");
    trying_font_ = nullptr;
    INT_PTR r = DialogBoxIndirectParamA(instance_, t.get(), frame_, font_dialog_proc, reinterpret_cast<LPARAM>(this));
    if (r != IDOK)
        return false;
    if (ed_)
        ed_->display.font_is_oem = font_is_oem_;
    compute_metrics();
    fit_all_screens();
    return true;
}

// The faces of the checked character set that are fixed-pitch fonts of
// exactly that set and name; the current face is selected.
void WinHost::font_dialog_faces(HWND d)
{
    int charset = IsDlgButtonChecked(d, FONT_OEM) ? OEM_CHARSET : ANSI_CHARSET;
    SendDlgItemMessageA(d, FONT_FACES, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> faces;
    HDC dc = GetDC(frame_);
    EnumFontsA(dc, nullptr, collect_faces, reinterpret_cast<LPARAM>(&faces));
    ReleaseDC(frame_, dc);
    for (const std::string& face : faces) {
        // Making the font and measuring it is the test itself: Windows substitutes another face or
        // character set when it has no match, and then got or tmCharSet differs from what was
        // asked.
        HFONT f = make_font(0, 0, FW_DONTCARE, charset, face, true);
        if (!f)
            continue;
        TEXTMETRICA tm;
        std::string got;
        measure_font(f, tm, got);
        DeleteObject(f);
        // TMPF_FIXED_PITCH set means a variable pitch.
        if ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) || tm.tmCharSet != charset || got != face)
            continue;
        if (SendDlgItemMessageA(d, FONT_FACES, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(face.c_str())) == LB_ERR)
            SendDlgItemMessageA(d, FONT_FACES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    }
    LRESULT at = SendDlgItemMessageA(d, FONT_FACES, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(font_face_.c_str()));
    SendDlgItemMessageA(d, FONT_FACES, LB_SETCURSEL, at == LB_ERR ? 0 : static_cast<WPARAM>(at), 0);
}

std::string WinHost::font_dialog_face(HWND d) const
{
    LRESULT at = SendDlgItemMessageA(d, FONT_FACES, LB_GETCURSEL, 0, 0);
    char face[LF_FACESIZE + 1] = {};
    // The length is asked first because LB_GETTEXT copies without knowing the buffer's size. Names
    // of up to 31 characters pass; a longer one, or no selection, gives an empty string.
    if (at != LB_ERR && SendDlgItemMessageA(d, FONT_FACES, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < LF_FACESIZE)
        SendDlgItemMessageA(d, FONT_FACES, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
    return face;
}

// The sizes of the selected face: every other height of a scalable font,
// the natural sizes of any other; then the one nearest below the current
// font is chosen and tried.
void WinHost::font_dialog_sizes(HWND d)
{
    SendDlgItemMessageA(d, FONT_SIZES, CB_RESETCONTENT, 0, 0);
    std::string face = font_dialog_face(d);
    int charset = IsDlgButtonChecked(d, FONT_OEM) ? OEM_CHARSET : ANSI_CHARSET;
    std::vector<SizeFound> found;
    if (!face.empty()) {
        HDC dc = GetDC(frame_);
        EnumFontsA(dc, face.c_str(), collect_sizes, reinterpret_cast<LPARAM>(&found));
        ReleaseDC(frame_, dc);
    }
    // Height and width travel in one item value: 16 by 8 is stored as 16 * 65536 + 8 = 1048584,
    // from which / and % by 65536 give 16 and 8 back. Width 0 leaves the width to Windows.
    auto add = [&](int height, int width) {
        std::string text = std::to_string(height);
        LRESULT at = SendDlgItemMessageA(d, FONT_SIZES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0)
            SendDlgItemMessageA(d, FONT_SIZES, CB_SETITEMDATA, static_cast<WPARAM>(at),
                                static_cast<LPARAM>(height * 65536 + width));
    };
    int added = 0;
    for (const SizeFound& f : found) {
        const TEXTMETRICA& tm = f.tm;
        if (tm.tmWeight > FW_NORMAL || tm.tmItalic || tm.tmUnderlined || tm.tmStruckOut)
            continue;
        if (f.type & TRUETYPE_FONTTYPE) {
            // A scalable font has no fixed sizes, so they are derived from the enumerated height:
            // 32 gives 8, 10 and so on up to 48. One entry is enough for that, hence the break.
            for (int h = tm.tmHeight / 4; h <= tm.tmHeight * 3 / 2; h += 2, ++added)
                add(h, 0);
            break;
        }
        // A bitmap size is kept only when asking for its height alone gives the same average
        // width. The number in the size field is then enough to find the font again, as
        // font_dialog_try leaves the width at 0 when it reads the field.
        HFONT natural = make_font(tm.tmHeight, 0, FW_NORMAL, charset, face, false);
        if (!natural)
            continue;
        TEXTMETRICA ntm;
        std::string got;
        measure_font(natural, ntm, got);
        DeleteObject(natural);
        if (ntm.tmAveCharWidth == tm.tmAveCharWidth) {
            add(tm.tmHeight, tm.tmAveCharWidth);
            ++added;
        }
    }
    if (added == 0)
        for (int h = 6; h <= 40; h += 2)
            add(h, 0);
    int count = static_cast<int>(SendDlgItemMessageA(d, FONT_SIZES, CB_GETCOUNT, 0, 0));
    int best = -1, best_h = -1, best_w = -1;
    for (int i = 0; i < count; ++i) {
        auto data = static_cast<long>(SendDlgItemMessageA(d, FONT_SIZES, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        int h = static_cast<int>(data / 65536), w = static_cast<int>(data % 65536);
        // Sizes larger than the current font in height or width are out; of the rest the highest
        // wins, and the widest among equal heights. With 12, 16 and 20 listed at width 0 and a
        // current font of 16 by 8, 16 is chosen. If every size is too large, best stays -1 and
        // entry 0 is taken.
        if (h > font_tm_.tmHeight || w > font_tm_.tmAveCharWidth)
            continue;
        if (h > best_h || (h == best_h && w > best_w)) {
            best = i;
            best_h = h;
            best_w = w;
        }
    }
    SendDlgItemMessageA(d, FONT_SIZES, CB_SETCURSEL, static_cast<WPARAM>(best < 0 ? 0 : best), 0);
    // Selecting by message sends no CBN_SELCHANGE, so the trial has to be started here. The field
    // already shows the number of the selected entry.
    font_dialog_try(d, true);
}

// Makes the font being tried from the size field (when it holds a number)
// or from the selected size, shows how many columns and rows of it fit the
// display, and shows the sample in it.
void WinHost::font_dialog_try(HWND d, bool from_field)
{
    int height = 0, width = 0;
    char field[32] = {};
    GetDlgItemTextA(d, FONT_SIZES, field, sizeof field);
    bool number = field[0] != '\0' && std::strspn(field, "0123456789") == std::strlen(field);
    if (from_field && number) {
        height = std::atoi(field);
    } else {
        LRESULT at = SendDlgItemMessageA(d, FONT_SIZES, CB_GETCURSEL, 0, 0);
        auto data = static_cast<long>(
            SendDlgItemMessageA(d, FONT_SIZES, CB_GETITEMDATA, at == CB_ERR ? 0 : static_cast<WPARAM>(at), 0));
        if (data != CB_ERR) {
            height = static_cast<int>(data / 65536);
            width = static_cast<int>(data % 65536);
        }
    }
    int charset = IsDlgButtonChecked(d, FONT_OEM) ? OEM_CHARSET : ANSI_CHARSET;
    HFONT f = make_font(height, width, IsDlgButtonChecked(d, FONT_BOLD) ? FW_BOLD : FW_NORMAL, charset,
                        font_dialog_face(d), false);
    if (!f)
        return;
    // The control gets the new font before the old one is deleted, since it goes on using the
    // handle it was given and does not own it. FALSE puts off the repaint until InvalidateRect
    // below.
    SendDlgItemMessageA(d, FONT_SAMPLE, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
    if (trying_font_)
        DeleteObject(trying_font_);
    trying_font_ = f;
    // From here on font_tm_ and font_face_ describe the tried font, not font_. A later change of
    // face or character set therefore looks for a size near the last one tried.
    measure_font(f, font_tm_, font_face_);
    CellMetrics m = metrics_of(font_tm_);
    // With a width of 1920, a left margin of 4 and cells 8 wide this gives (1920 - 8) / 8 = 239
    // columns. std::max keeps a font too large for the display from showing a negative count.
    int cols = std::max(0, (GetSystemMetrics(SM_CXFULLSCREEN) - 2 * m.left_margin) / m.cell_width);
    int rows = std::max(0, (GetSystemMetrics(SM_CYFULLSCREEN) - m.strip_height - GetSystemMetrics(SM_CYMENU) -
                            2 * m.top_margin) / (m.cell_height + m.leading));
    SetDlgItemInt(d, FONT_COLS, static_cast<UINT>(cols), FALSE);
    SetDlgItemInt(d, FONT_ROWS, static_cast<UINT>(rows), FALSE);
    std::string sample = font_face_ + " (Height=" + std::to_string(font_tm_.tmHeight) +
                         ", Width=" + std::to_string(font_tm_.tmAveCharWidth) + ") sample:";
    for (char c = 'A'; c <= 'Z'; ++c) {
        sample += ' ';
        sample += c;
        sample += static_cast<char>(c - 'A' + 'a');
    }
    SetDlgItemTextA(d, FONT_SAMPLE, sample.c_str());
    InvalidateRect(GetDlgItem(d, FONT_SAMPLE), nullptr, TRUE);
}

// The order matters: both lists read the radio button, and the sizes belong to the face that
// font_dialog_faces has selected. font_dialog_sizes in turn ends by trying a font.
void WinHost::font_dialog_charset(HWND d, int button)
{
    CheckRadioButton(d, FONT_ANSI, FONT_OEM, button);
    font_dialog_faces(d);
    font_dialog_sizes(d);
}

INT_PTR WinHost::font_dialog_message(HWND d, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowTextA(d, (std::string(SECTION) + " - Font selection").c_str());
        measure_font(font_, font_tm_, font_face_);
        CheckDlgButton(d, FONT_BOLD, font_tm_.tmWeight > 550 ? BST_CHECKED : BST_UNCHECKED);
        font_dialog_charset(d, font_tm_.tmCharSet != 0 ? FONT_OEM : FONT_ANSI);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case FONT_ANSI:
        case FONT_OEM:
            if (code == BN_CLICKED)
                font_dialog_charset(d, id);
            return TRUE;
        case FONT_FACES:
            if (code == LBN_SELCHANGE)
                font_dialog_sizes(d);
            else if (code == LBN_DBLCLK)
                PostMessageW(d, WM_COMMAND, IDOK, 0);
            return TRUE;
        case FONT_SIZES:
            if (code == CBN_SELCHANGE) {
                font_dialog_try(d, false);
            } else if (code == CBN_DBLCLK) {
                PostMessageW(d, WM_COMMAND, IDOK, 0);
            } else if (code == CBN_EDITCHANGE) {
                char field[32] = {};
                GetDlgItemTextA(d, FONT_SIZES, field, sizeof field);
                if (field[0] != '\0' && std::strspn(field, "0123456789") == std::strlen(field))
                    font_dialog_try(d, true);
                else
                    MessageBeep(MB_OK);
            }
            return TRUE;
        case FONT_BOLD:
            if (code == BN_CLICKED)
                font_dialog_try(d, true);
            return TRUE;
        case FONT_SAVE:
            if (trying_font_) {
                measure_font(trying_font_, font_tm_, font_face_);
                auto put = [](const char* key, const std::string& value) {
                    WritePrivateProfileStringA(SECTION, key, value.c_str(), INI_FILE);
                };
                put("CharSet", std::to_string(font_tm_.tmCharSet));
                put("FontHeight", std::to_string(font_tm_.tmHeight));
                put("FontWidth", std::to_string(font_tm_.tmAveCharWidth));
                put("FontWeight", std::to_string(font_tm_.tmWeight));
                put("FontName", font_face_);
            }
            [[fallthrough]];
        case IDOK:
            if (!trying_font_)
                return TRUE;
            SendDlgItemMessageA(d, FONT_SAMPLE, WM_SETFONT, 0, FALSE);
            if (font_ && own_font_)
                DeleteObject(font_);
            font_ = trying_font_;
            own_font_ = true;
            trying_font_ = nullptr;
            measure_font(font_, font_tm_, font_face_);
            font_is_oem_ = font_tm_.tmCharSet == OEM_CHARSET;
            EndDialog(d, IDOK);
            return TRUE;
        case IDCANCEL:
            SendDlgItemMessageA(d, FONT_SAMPLE, WM_SETFONT, 0, FALSE);
            if (trying_font_)
                DeleteObject(trying_font_);
            trying_font_ = nullptr;
            EndDialog(d, IDCANCEL);
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

// Visits every screen once from the last, making each the front one and
// fitting it to its window, which leaves the screens in their order.
void WinHost::fit_all_screens()
{
    if (!ed_ || !ed_->current_screen())
        return;
    Editor& ed = *ed_;
    bool was_driving = host_driving_;
    host_driving_ = true;
    Screen* first = ed.current_screen();
    for (;;) {
        // With screens A, B, C the list becomes C A B, then B C A, then A B C. The screen that was
        // in front is reached last, which ends the loop, so this depends on switch_to_screen
        // moving its screen to the head of the list. The end is searched anew each time because
        // the order has changed.
        Screen* last = ed.store.screen_list;
        while (last->next)
            last = last->next;
        switch_to_screen(ed, last, false);
        if (HWND w = static_cast<HWND>(last->host_window)) {
            // A command that is not found is passed over. The lower limits of 10 columns and 2
            // rows hold even for a tiny window.
            if (CommandFunction fn = find_command("change-screen-width"))
                fn(ed, true, std::max(10, cols_fitting(w)));
            if (CommandFunction fn = find_command("change-screen-size"))
                fn(ed, true, std::max(2, rows_fitting(w)));
        }
        if (last == first)
            break;
    }
    host_driving_ = was_driving;
    RECT r;
    GetClientRect(frame_, &r);
    MoveWindow(mdi_client_, 0, 0, r.right, std::max<LONG>(0, r.bottom - m_.strip_height), TRUE);
    InvalidateRect(frame_, nullptr, TRUE);
    update_display(ed, 0);
}

} // namespace kavro
