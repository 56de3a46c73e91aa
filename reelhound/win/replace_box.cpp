/*
 * Builds a dialog template as a growing byte vector, runs it as a modal dialog and reduces the
 * outcome to one of three ids. ShowReplaceBox writes the header first and the items after it,
 * because the system reads the template as one continuous stream. ReplaceProc closes the dialog
 * with the id of the button pressed, and that id comes back as the result of
 * DialogBoxIndirectParamA.
 */
#include "reelhound/win/replace_box.h"

#include <cstdint>
#include <vector>

#include "reelhound/win/texts.h"

namespace rhwin {

namespace {

// A dialog template in memory: DWORD-aligned items, texts as UTF-16, sizes in dialog units (which
// follow the dialog font and so the system DPI).
class DialogTemplate {
public:
    // Goes first, once; items must equal the number of Item calls that follow, as the system reads
    // that many.
    void Header(DWORD style, WORD items, short width, short height, const char* title) {
        Align();
        DLGTEMPLATE head {style, 0, items, 0, 0, width, height};
        Put(&head, sizeof head);
        Word(0);  // no menu
        Word(0);  // the dialog class
        Text(title);
        // The point size and font name are read only when style has DS_SETFONT; without it these
        // bytes would be taken for the first item.
        Word(8);
        Text("MS Shell Dlg");
    }
    void Item(DWORD style, short x, short y, short width, short height, WORD id, WORD windowClass, const char* text) {
        // Texts vary in length, so padding comes before each item. A two-character text makes an
        // item of 18 + 4 + 6 + 2 = 30 bytes, and two zero bytes follow before the next.
        Align();
        DLGITEMTEMPLATE item {WS_CHILD | WS_VISIBLE | style, 0, x, y, width, height, id};
        Put(&item, sizeof item);
        // Says that the next word is a predefined class number and not the start of a class name.
        Word(0xFFFF);
        Word(windowClass);
        Text(text);
        Word(0);  // no creation data
    }
    // Points into bytes_, so it holds only until the next append and while this object lives.
    const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void Put(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void Word(WORD value) { Put(&value, sizeof value); }
    void Align() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    void Text(const char* text) {
        // The -1 makes the length include the terminating zero. A failed conversion gives 0 and
        // leaves a single zero, an empty text, so the fields after it stay in place.
        const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        std::vector<wchar_t> wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
        if (length > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
        Put(wide.data(), wide.size() * sizeof(wchar_t));
    }
    std::vector<uint8_t> bytes_;
};

constexpr WORD kButtonClass = 0x0080, kStaticClass = 0x0082;
constexpr WORD kMessageId = 0xFFFF;  // where a message box keeps its text

INT_PTR CALLBACK ReplaceProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDYES || id == IDNO || id == kReplaceAllButton) EndDialog(box, id);
        if (id == IDCANCEL) EndDialog(box, IDNO);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int ShowReplaceBox(HWND owner, const std::string& path, const char* title) {
    const std::string message = std::string(text::kReplaceQuestion) + "\r\n\r\n" + path;
    DialogTemplate dialog;
    dialog.Header(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 4, 250, 80, title);
    // SS_NOPREFIX shows an ampersand in the path as it is instead of underlining the next letter.
    dialog.Item(SS_LEFT | SS_NOPREFIX, 8, 8, 234, 44, kMessageId, kStaticClass, message.c_str());
    dialog.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 56, 58, 58, 14, IDYES, kButtonClass, text::kYes);
    dialog.Item(BS_PUSHBUTTON | WS_TABSTOP, 120, 58, 58, 14, IDNO, kButtonClass, text::kNo);
    dialog.Item(BS_PUSHBUTTON | WS_TABSTOP, 184, 58, 58, 14, kReplaceAllButton, kButtonClass, text::kYesToAll);
    const INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog.Data(), owner, ReplaceProc, 0);
    // A dialog that could not be created returns neither id and so counts as No.
    return answer == IDYES || answer == kReplaceAllButton ? static_cast<int>(answer) : IDNO;
}

}  // namespace rhwin
