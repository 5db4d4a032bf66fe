// Choosing the screen font: the system's font dialog offers the fixed-pitch
// fonts; the choice may be kept in the settings file, and every screen then
// takes the rows and columns that fit its window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/bindings.h"
#include "editor/editor.h"
#include "display/screens.h"
#include "host/win32/win_host.h"
#include "display/display.h"

#include <commdlg.h>

namespace kavro {

void WinHost::load_screen_font()
{
    std::string charset = profile_string("CharSet", "");
    font_is_oem_ = false;
    if (!charset.empty()) {
        LOGFONTA lf{};
        if (charset[0] >= '0' && charset[0] <= '9')
            lf.lfCharSet = static_cast<BYTE>(std::atoi(charset.c_str()));
        else
            lf.lfCharSet = lower(charset).compare(0, 3, "oem") == 0 ? OEM_CHARSET : ANSI_CHARSET;
        lf.lfHeight = static_cast<LONG>(profile_int("FontHeight", 0));
        lf.lfWidth = static_cast<LONG>(profile_int("FontWidth", 0));
        lf.lfWeight = static_cast<LONG>(profile_int("FontWeight", FW_NORMAL));
        lf.lfPitchAndFamily = FIXED_PITCH;
        std::string name = profile_string("FontName", "").substr(0, LF_FACESIZE - 1);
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

bool WinHost::choose_screen_font()
{
    LOGFONTA lf{};
    GetObjectA(font_, sizeof lf, &lf);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = frame_;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT;
    if (!ChooseFontA(&cf))
        return false;
    HFONT f = CreateFontIndirectA(&lf);
    if (!f)
        return false;
    if (font_ && own_font_)
        DeleteObject(font_);
    font_ = f;
    own_font_ = true;
    HDC dc = GetDC(frame_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(frame_, dc);
    font_is_oem_ = tm.tmCharSet == OEM_CHARSET;
    if (ed_)
        ed_->display.font_is_oem = font_is_oem_;
    std::string question = std::string("Keep ") + face + " in the settings file " + "KAVRO.INI";
    if (MessageBoxA(frame_, (question + " ?").c_str(), "Kavrowrite", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        auto put = [](const char* key, const std::string& value) {
            WritePrivateProfileStringA("Kavrowrite", key, value.c_str(), "KAVRO.INI");
        };
        put("CharSet", std::to_string(tm.tmCharSet));
        put("FontHeight", std::to_string(tm.tmHeight));
        put("FontWidth", std::to_string(tm.tmAveCharWidth));
        put("FontWeight", std::to_string(tm.tmWeight));
        put("FontName", face);
    }
    compute_metrics();
    fit_all_screens();
    return true;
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
        Screen* last = ed.store.screen_list;
        while (last->next)
            last = last->next;
        switch_to_screen(ed, last, false);
        if (HWND w = static_cast<HWND>(last->host_window)) {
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
