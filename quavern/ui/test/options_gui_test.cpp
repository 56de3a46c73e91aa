// The options window of the real Quavern.exe: what it shows, what OK, Apply and Cancel keep, and
// the file association keys it writes and removes.

#include <gtest/gtest.h>

#include <map>

#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"

namespace quavern::ui::test {
namespace {

using namespace testsupport;

// In the order in which EnumChildWindows reports the controls. Names and windows are matched by
// position alone, so a control added, removed or moved in the window needs the same change here.
const std::vector<std::string> kOptionNames = {
    "frmFormat", "frmSonyADPCM", "chkExtFlags", "chkHighQuality", "frmVAG", "lblVAGVer", "txtVAGVer", "frmPSS", "chkPSSScanFull",
    "lblScanAmt", "txtScanAmt", "lblScanAmtMb", "frmRAW", "lblRAWUFreq", "txtRAWUFreq", "lblRAWUFreqHz",
    "lblRAWCFreq", "txtRAWCFreq", "lblRAWCFreqHz", "frmDefaultPlay", "chkDefSS2", "chkDefADS", "chkDefVAG",
    "chkDefXA2", "frmLogo", "picLogo", "lblLogo", "cmdOK", "cmdApply", "cmdCancel",
};

// Returning TRUE keeps the enumeration going. The vector is filled before EnumChildWindows
// returns, so a local one will do.
BOOL CALLBACK Collect(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// Reads the unnamed default value of the key, which is where file associations keep their text. A
// failed read gives a marker instead of an empty string, so the two can be told apart in a failure
// message.
std::string ClassesRootText(const std::string& key) {
    char text[512] = {};
    LONG size = sizeof text;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), text, &size) != ERROR_SUCCESS) return "<missing>";
    return text;
}

bool ClassesRootHas(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Takes the keys below as well. The results are ignored because the keys are usually not there to
// begin with.
void RemoveVagAssociation() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Quavern.VAG");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".vag");
}

DWORD SavedNumber(const char* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kQuavernKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        // Stands for a value that is missing or not a DWORD; none of the tests expects this
        // number.
        return 0xDEADBEEF;
    }
    return value;
}

// Creates the key if need be, so it also works right after a reset. A failed assertion ends only
// this helper, not the test that called it.
void SaveNumber(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kQuavernKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// The options window opened from a running Quavern.
class Options {
public:
    // Clicks the button in the other process, waits for the window and pairs its controls with
    // their names. A constructor cannot use the fatal assertions, so failure shows only through
    // Open(), which a test must check before it asks for a control.
    explicit Options(QuavernProcess& q) : q_(q) {
        PostClick(q["cmdOptions"]);
        window_ = WaitForWindow(q.ProcessId(), "QUAVERN-OPT", "Quavern Options", 15000);
        if (window_ == nullptr) return;
        std::vector<HWND> all;
        EnumChildWindows(window_, Collect, reinterpret_cast<LPARAM>(&all));
        // With a different number of controls the names would land on the wrong windows, so the
        // map stays empty and Open() reports false.
        if (all.size() != kOptionNames.size()) return;
        for (size_t i = 0; i < all.size(); ++i) controls_[kOptionNames[i]] = all[i];
    }
    bool Open() const { return window_ != nullptr && controls_.size() == kOptionNames.size(); }
    // An unknown name throws instead of giving a null window.
    HWND operator[](const std::string& name) const { return controls_.at(name); }
    std::string Text(const std::string& name) const { return WindowText((*this)[name]); }
    bool Ticked(const std::string& name) const {
        return SendMessageA((*this)[name], BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool Enabled(const std::string& name) const { return IsWindowEnabled((*this)[name]) != FALSE; }
    // The click is only posted, and nothing reports when Quavern has dealt with it, hence the
    // fixed pause.
    void Click(const std::string& name) const {
        PostClick((*this)[name]);
        PostMessageA((*this)[name], WM_NULL, 0, 0);
        Sleep(300);
    }
    // Types into the field and leaves it with Tab, as a user commits it.
    void Type(const std::string& name, const std::string& text) const {
        HWND field = (*this)[name];
        PostMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        // The click is handled in the other process, so the text and the Tab wait until the focus
        // has really arrived. The wait at the end lets the commit finish before the next step.
        WaitUntil([&] { return q_.Focus() == field; }, 3000);
        SetWindowTextTo(field, text);
        PostMessageA(field, WM_KEYDOWN, VK_TAB, 0x000F0001);
        WaitUntil([&] { return q_.Focus() != field; }, 3000);
    }
    // For the buttons that end the window. Apply leaves it open, so with that one this would run
    // into the time limit and return false.
    bool Close(const std::string& button) const {
        Click(button);
        return WaitUntil([&] { return !IsWindow(window_); }, 10000);
    }

private:
    // Held by reference, so the process object has to be declared before the Options that uses it.
    QuavernProcess& q_;
    HWND window_ = nullptr;
    std::map<std::string, HWND> controls_;
};

class OptionsWindow : public testing::Test {
protected:
    // Cleared before as well as after, so that neither a run that was broken off nor another test
    // can colour the result.
    void SetUp() override {
        ResetQuavernSettings();
        RemoveVagAssociation();
    }
    void TearDown() override {
        ResetQuavernSettings();
        RemoveVagAssociation();
    }
};

TEST_F(OptionsWindow, FirstStartShowsTheDefaultsAndTheMainWindowWaitsDisabled) {
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    Options o(q);
    ASSERT_TRUE(o.Open());
    EXPECT_TRUE(o.Ticked("chkExtFlags"));
    EXPECT_FALSE(o.Ticked("chkHighQuality"));
    EXPECT_EQ(o.Text("chkHighQuality"), "High-quality ADPCM encoder");
    EXPECT_EQ(o.Text("txtVAGVer"), "3");
    EXPECT_FALSE(o.Ticked("chkPSSScanFull"));
    EXPECT_EQ(o.Text("txtScanAmt"), "8");
    EXPECT_TRUE(o.Enabled("txtScanAmt"));
    EXPECT_EQ(o.Text("txtRAWUFreq"), "48000");
    EXPECT_EQ(o.Text("txtRAWCFreq"), "44100");
    for (const char* box : {"chkDefSS2", "chkDefADS", "chkDefVAG", "chkDefXA2"}) EXPECT_FALSE(o.Ticked(box)) << box;
    EXPECT_EQ(o.Text("lblLogo"), "Quavern v1.1");
    EXPECT_EQ(q.Focus(), o["chkExtFlags"]);
    // The main window is disabled while the options are open, which is what makes them modal; it
    // must come back once they close.
    EXPECT_FALSE(IsWindowEnabled(q.Main()));
    RECT client {};
    // frmFormat is a direct child of the options window, so this measures the window's own client
    // area.
    GetClientRect(GetParent(o["frmFormat"]), &client);
    EXPECT_EQ(client.right, 426);
    EXPECT_EQ(client.bottom, 269);  // the Sony ADPCM group holds two check boxes

    // Ticking the full scan switches the limit off at once.
    o.Click("chkPSSScanFull");
    EXPECT_FALSE(o.Enabled("txtScanAmt"));
    ASSERT_TRUE(o.Close("cmdCancel"));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(q.Main()) != FALSE; }));
    // Preset to something other than 0, so an exit code that was never filled in does not pass for
    // success.
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

TEST_F(OptionsWindow, ScanLimitShowsWholeMebibytesAndOkStoresThemExactly) {
    // 9 << 20 is 9437184 bytes, exactly 9 MiB. One byte more still shows as 9, and OK then stores
    // what the field shows, so the extra byte is gone.
    for (DWORD stored : {9u << 20, (9u << 20) + 1}) {
        ResetQuavernSettings();
        // Written before the process starts, so that it finds the value when it loads its
        // settings.
        SaveNumber("PSS scan size", stored);
        QuavernProcess q;
        ASSERT_TRUE(q.Start());
        Options o(q);
        ASSERT_TRUE(o.Open());
        EXPECT_EQ(o.Text("txtScanAmt"), "9") << stored;
        ASSERT_TRUE(o.Close("cmdOK"));
        ASSERT_TRUE(q.Exit(nullptr));
        EXPECT_EQ(SavedNumber("PSS scan size"), 9u << 20) << stored;
    }
}

TEST_F(OptionsWindow, CancelDiscardsAndOkKeepsTheEditedValues) {
    {
        QuavernProcess q;
        ASSERT_TRUE(q.Start());
        Options o(q);
        ASSERT_TRUE(o.Open());
        // The version field is hexadecimal: 20 typed here would be saved as 0x20, that is 32. The
        // frequency field is decimal.
        o.Type("txtVAGVer", "20");
        o.Type("txtRAWUFreq", "22050");
        ASSERT_TRUE(o.Close("cmdCancel"));
        ASSERT_TRUE(q.Exit(nullptr));
        EXPECT_EQ(SavedNumber("VAG version"), 3u);
        EXPECT_EQ(SavedNumber("RAW PCM default frequency"), 48000u);
    }
    {
        QuavernProcess q;
        ASSERT_TRUE(q.Start());
        Options o(q);
        ASSERT_TRUE(o.Open());
        o.Type("txtVAGVer", "20");
        o.Type("txtScanAmt", "12");
        // Ticking this disables the limit field, yet OK must still save the 12 typed before, as 12
        // << 20 = 12582912 bytes.
        o.Click("chkPSSScanFull");  // the limit is still kept
        ASSERT_TRUE(o.Close("cmdOK"));
        ASSERT_TRUE(q.Exit(nullptr));
        EXPECT_EQ(SavedNumber("VAG version"), 0x20u);
        EXPECT_EQ(SavedNumber("PSS scan size"), 12u << 20);
    }
    {
        // Esc and the close box cancel as Cancel does.
        QuavernProcess q;
        // Builds on the block above: the settings are not reset in between, so 0x20 is what has to
        // survive both attempts to type 40.
        ASSERT_TRUE(q.Start());
        for (bool escape : {true, false}) {
            SCOPED_TRACE(escape ? "Esc" : "close box");
            Options o(q);
            ASSERT_TRUE(o.Open());
            // The field sits inside group boxes, so its direct parent is not the window; GA_ROOT
            // climbs to the top.
            HWND window = GetAncestor(o["txtVAGVer"], GA_ROOT);
            EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU, 0);
            o.Type("txtVAGVer", "40");
            if (escape) {
                testsupport::PressKey(window, VK_ESCAPE);
            } else {
                // The same command the close box in the caption produces.
                PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window); }, 10000));
        }
        ASSERT_TRUE(q.Exit(nullptr));
        EXPECT_EQ(SavedNumber("VAG version"), 0x20u);
    }
}

TEST_F(OptionsWindow, VagAssociationIsWrittenRemovedAndNotRewrittenByASecondApply) {
    const std::string exe = QuavernExe();
    {
        QuavernProcess q;
        ASSERT_TRUE(q.Start());
        Options o(q);
        ASSERT_TRUE(o.Open());
        o.Click("chkDefVAG");
        ASSERT_TRUE(o.Close("cmdOK"));
        EXPECT_EQ(ClassesRootText(".vag"), "Quavern.VAG");
        EXPECT_EQ(ClassesRootText("Quavern.VAG"), "Sony PSX Sound");
        EXPECT_EQ(ClassesRootText("Quavern.VAG\\DefaultIcon"), exe + ",0");
        // The default value of Shell names the verb used on a double click, and the default value
        // of that verb is the text shown in the menu.
        EXPECT_EQ(ClassesRootText("Quavern.VAG\\Shell"), "open");
        EXPECT_EQ(ClassesRootText("Quavern.VAG\\Shell\\open"), "Play");
        // Both parts are quoted so that a program or file path with spaces stays one argument;
        // Windows puts the file in place of %1.
        EXPECT_EQ(ClassesRootText("Quavern.VAG\\Shell\\open\\command"), "\"" + exe + "\" \"%1\"");
        EXPECT_FALSE(ClassesRootHas(".ss2"));

        // Opened from the same running process, so the box must show the association made a moment
        // ago.
        Options again(q);
        ASSERT_TRUE(again.Open());
        EXPECT_TRUE(again.Ticked("chkDefVAG"));
        again.Click("chkDefVAG");
        again.Click("cmdApply");
        // Unticking and applying has to remove the whole tree, not just the link from the
        // extension.
        for (const char* key : {".vag", "Quavern.VAG", "Quavern.VAG\\DefaultIcon", "Quavern.VAG\\Shell",
                                "Quavern.VAG\\Shell\\open", "Quavern.VAG\\Shell\\open\\command"}) {
            EXPECT_FALSE(ClassesRootHas(key)) << key;
        }
        // Ticked again and applied twice: the second Apply finds nothing to do.
        again.Click("chkDefVAG");
        again.Click("cmdApply");
        ASSERT_TRUE(ClassesRootHas("Quavern.VAG\\DefaultIcon"));
        // Serves as a marker: had the next Apply written the association again, this key would be
        // back.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "Quavern.VAG\\DefaultIcon");
        again.Click("cmdApply");
        EXPECT_FALSE(ClassesRootHas("Quavern.VAG\\DefaultIcon"));
        // The rest of the association is still there, so the second Apply did not remove it
        // either.
        EXPECT_EQ(ClassesRootText(".vag"), "Quavern.VAG");
        ASSERT_TRUE(again.Close("cmdCancel"));
        ASSERT_TRUE(q.Exit(nullptr));
    }
}

}  // namespace
}  // namespace quavern::ui::test
