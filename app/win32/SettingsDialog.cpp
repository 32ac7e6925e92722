/*
 * Lets the user choose a piece size from preset radio buttons or a typed number, and hands it back
 * once OK accepts it. The caller's function keeps a Settings on its stack and passes its address
 * to the modal dialog, whose procedure updates it on each click or edit. OK checks that state
 * instead of reading the controls again, so the notifications must keep it current. Cancel drops
 * the working copy, leaving the caller's size as it was.
 */
#include "app/win32/SettingsDialog.h"

#include <string>

#include "app/run/DivSizeChoice.h"
#include "app/win32/Ids.h"
#include "app/win32/MainWindow.h"
#include "platform/win32/Text.h"
#include "split/Messages.h"

namespace vorel::win32 {

namespace {

// The choice while the dialog is open; beyondLimit carries what the number alone can't tell, so
// the check at OK needs both.
struct Settings {
    std::int64_t selected = 0;
    bool beyondLimit = false;
};

// The template's widths were drawn for a narrower font: a button grows to the right when its
// text needs more room, so that no text is cut.
void FitRadioTexts(HWND dialog) {
    for (int id = IDC_RADIO_230MB; id <= IDC_RADIO_FREE; ++id) {
        HWND radio = ::GetDlgItem(dialog, id);
        wchar_t text[128] = {};
        const int length = ::GetWindowTextW(radio, text, 128);
        HDC dc = ::GetDC(radio);
        // A fresh DC holds the system font, so the button's own font must be selected or the
        // measured width would be wrong.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(radio, WM_GETFONT, 0, 0)));
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text, length, &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(radio, dc);
        RECT place;
        ::GetWindowRect(radio, &place);
        // A text 120 pixels wide with a 15 pixel check mark needs 143: a button of 130 grows, one
        // of 150 stays.
        const int needed = extent.cx + ::GetSystemMetrics(SM_CXMENUCHECK) + 8;
        if (needed > place.right - place.left)
            ::SetWindowPos(radio, nullptr, 0, 0, needed, place.bottom - place.top,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void SetEditReadOnly(HWND dialog, bool readOnly) {
    ::SendDlgItemMessageW(dialog, IDC_SIZE_EDIT, EM_SETREADONLY, readOnly ? 1 : 0, 0);
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* settings = reinterpret_cast<Settings*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the pointer; they get the
    // default handling.
    if (settings == nullptr) return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        TranslateTexts(dialog);
        // Must follow the translation, since it measures the texts now shown.
        FitRadioTexts(dialog);
        ::SendDlgItemMessageW(dialog, IDC_SIZE_EDIT, EM_LIMITTEXT, run::kSizeEditLimit, 0);
        // An index equal to kPresetCount means no preset matches. It then checks the free button,
        // which relies on that button's id following directly after the preset ids.
        const int index = run::PresetIndexOf(settings->selected);
        ::CheckRadioButton(dialog, IDC_RADIO_230MB, IDC_RADIO_FREE, IDC_RADIO_230MB + index);
        if (index == run::kPresetCount) {
            // Setting the text reads it back through the change notification: the same size.
            ::SetDlgItemTextW(dialog, IDC_SIZE_EDIT, std::to_wstring(settings->selected).c_str());
            SetEditReadOnly(dialog, false);
        } else {
            SetEditReadOnly(dialog, true);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int notification = HIWORD(wParam);
        if (id >= IDC_RADIO_230MB && id < IDC_RADIO_230MB + run::kPresetCount && notification == BN_CLICKED) {
            SetEditReadOnly(dialog, true);
            settings->selected = run::PresetSize(id - IDC_RADIO_230MB);
            // A preset replaces whatever was typed, so an earlier overlong number must not make OK
            // refuse it.
            settings->beyondLimit = false;
            return TRUE;
        }
        if (id == IDC_RADIO_FREE && notification == BN_CLICKED) {
            SetEditReadOnly(dialog, false);
            HWND edit = ::GetDlgItem(dialog, IDC_SIZE_EDIT);
            ::SetFocus(edit);
            ::SendMessageW(edit, EM_SETSEL, 0, -1);
            ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            return TRUE;
        }
        if (id == IDC_SIZE_EDIT && notification == EN_CHANGE) {
            wchar_t text[64] = {};
            ::GetDlgItemTextW(dialog, IDC_SIZE_EDIT, text, 64);
            const run::TypedSize typed = run::ReadTypedSize(Narrow(text));
            settings->selected = typed.value;
            settings->beyondLimit = typed.beyondLimit;
            return TRUE;
        }
        if (id == IDOK) {
            if (const char* refusal = run::DivSizeRefusal({settings->selected, settings->beyondLimit})) {
                ::MessageBoxW(dialog, Widen(refusal).value_or(L"").c_str(),
                              Widen(messages::Tr(messages::kWarningCaption)).value_or(L"").c_str(),
                              MB_OK | MB_ICONEXCLAMATION);
                // The dialog stays open with its state unchanged, so the user can correct the
                // size.
                return TRUE;
            }
            ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

std::optional<std::int64_t> RunSettingsDialog(HINSTANCE instance, HWND owner, std::int64_t size) {
    Settings settings{size, false};
    const INT_PTR result = ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_DIVSIZE), owner, &SettingsProc,
                                             reinterpret_cast<LPARAM>(&settings));
    // A dialog that could not be created returns 0 or -1, and so counts as cancelled too.
    if (result != IDOK) return std::nullopt;
    return settings.selected;
}

}  // namespace vorel::win32
