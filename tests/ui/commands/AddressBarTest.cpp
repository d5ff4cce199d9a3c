// The address bar: its entries after listings, a chosen entry and a typed path with Enter.
#include <windows.h>

#include <commctrl.h>

#include "CommandsFixture.h"
#include "settings/Settings.h"
#include "ui/frmMain.h"

namespace tesserine::uitest {
namespace {

using AddressBarTest = CommandsTest;

// Makes the drive letter small, "C:\x" to "c:\x", which names the same file. The path must not be
// empty.
std::wstring LowerFirst(std::wstring path) {
    path[0] = static_cast<wchar_t>(towlower(path[0]));
    return path;
}

// Gives the form in which the address bar keeps a path; the rest of the spelling stays. Needs a
// path that is not empty.
std::wstring UpperFirst(std::wstring path) {
    path[0] = static_cast<wchar_t>(towupper(path[0]));
    return path;
}

// Swaps the case of each letter, "Field.lgp" to "fIELD.LGP"; digits and separators stay. Windows
// still finds the same file under the result.
std::wstring OtherCase(std::wstring text) {
    for (wchar_t& c : text) {
        c = iswupper(c) ? static_cast<wchar_t>(towlower(c)) : static_cast<wchar_t>(towupper(c));
    }
    return text;
}

// The archive has one entry whose offset, 43, is where its block is placed. Its name differs from
// those of the example archive, so the rows shown tell which archive was read.
void WriteSmallArchive(const std::filesystem::path& path, const char* name) {
    testkit::LgpWriter w;
    w.Header(1).Entry(1, name, 43).Block(43, name, "z");
    w.Save(path);
}

TEST_F(AddressBarTest, ListingsPutTheArchiveFirstOnceAndKeepEight) {
    std::vector<std::wstring> paths;
    for (int i = 1; i <= 9; ++i) {
        paths.push_back(
            WriteExampleArchive(Scratch() / (L"a" + std::to_wstring(i) + L".lgp")).wstring());
    }
    Launch();
    auto list = [&](const std::wstring& path) {
        form_->SetCurrentLGP(path);
        form_->ListLGP(path);
    };
    list(paths[0]);
    list(paths[1]);
    // Listing a1 again moves it to the front and adds no second entry.
    list(paths[0]);
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{paths[0], paths[1]}));
    EXPECT_EQ(RecentEditText(), paths[0]);

    for (int i = 2; i < 9; ++i) {
        list(paths[i]);
    }
    // Nine different archives: the oldest one, a2, is gone; a1 was listed again.
    std::vector<std::wstring> expected(paths.rbegin(), paths.rend() - 2);
    // The range runs from a9 down to a3, which is seven paths, since the last two of the reversed
    // list, a2 and a1, are left out. With a1 behind them that makes eight.
    expected.push_back(paths[0]);
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(Recent(), expected);
    EXPECT_EQ(SendMessageW(form_->RecentBox(), CB_GETCURSEL, 0, 0), 0);

    // Kept for the next start.
    CloseWindow();
    EXPECT_EQ(settings::ReadSetting(settings::names::Recent), settings::JoinRecent(expected));
    Launch();
    EXPECT_EQ(Recent(), expected);
    // The list comes back but no archive is open, so the edit field is blank.
    EXPECT_EQ(RecentEditText(), L"");
}

TEST_F(AddressBarTest, FirstLetterIsUpperCasedAndTheRestKept) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"Mixed.LGP");
    std::wstring lower = LowerFirst(archive.wstring());
    Launch(lower);
    // The current path keeps the spelling it was given; the upper-case letter is in the address
    // bar's entry alone.
    EXPECT_EQ(form_->CurrentLGP(), lower);
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{UpperFirst(lower)}));
}

TEST_F(AddressBarTest, ArchiveChosenThereGivesTheKeyboardToTheList) {
    std::filesystem::path a = WriteExampleArchive(Scratch() / L"a.lgp");
    std::filesystem::path b = Scratch() / L"b.lgp";
    WriteSmallArchive(b, "Z.TEX");
    Launch(a.wstring());
    form_->SetCurrentLGP(b.wstring());
    form_->ListLGP(b.wstring());
    HWND edit = reinterpret_cast<HWND>(SendMessageW(form_->RecentBox(), CBEM_GETEDITCONTROL, 0, 0));

    // Enter and the arrow keys work on the list at once, without a click on it first.
    SetFocus(edit);
    ChooseRecent(1);
    Pump();
    EXPECT_EQ(form_->CurrentLGP(), a.wstring());
    EXPECT_EQ(GetFocus(), form_->FileList());

    TypeAndEnter(b.wstring());
    EXPECT_EQ(form_->CurrentLGP(), b.wstring());
    EXPECT_EQ(GetFocus(), form_->FileList());
}

TEST_F(AddressBarTest, ChoosingAnEntryListsItUnlessItIsTheCurrentOne) {
    std::filesystem::path a = WriteExampleArchive(Scratch() / L"a.lgp");
    std::filesystem::path b = Scratch() / L"b.lgp";
    WriteSmallArchive(b, "Z.TEX");
    Launch(a.wstring());
    form_->SetCurrentLGP(b.wstring());
    form_->ListLGP(b.wstring());
    ASSERT_EQ(Recent(), (std::vector<std::wstring>{b.wstring(), a.wstring()}));

    ChooseRecent(1);
    EXPECT_EQ(form_->CurrentLGP(), a.wstring());
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{a.wstring(), b.wstring()}));

    // The current archive is not read again, even after it changed on disk.
    WriteSmallArchive(a, "NEW.TEX");
    // Index 0 is a now, the archive just chosen. NEW.TEX in the rows would show that the file was
    // read again.
    ChooseRecent(0);
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
    // Enter on its path lists it again.
    TypeAndEnter(a.wstring());
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"NEW.TEX"}));
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{a.wstring(), b.wstring()}));
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(AddressBarTest, KeyboardWalkThroughTheOpenListOpensOnlyTheChoice) {
    std::vector<std::wstring> paths;
    for (int i = 1; i <= 6; ++i) {
        std::filesystem::path p = Scratch() / (L"k" + std::to_wstring(i) + L".lgp");
        // Each archive holds an entry named after it, so the rows tell which one was opened: k6
        // shows K6.TEX.
        WriteSmallArchive(p, ("K" + std::to_string(i) + ".TEX").c_str());
        paths.push_back(p.wstring());
    }
    Launch();
    for (const std::wstring& path : paths) {
        form_->SetCurrentLGP(path);
        form_->ListLGP(path);
    }
    const std::vector<std::wstring> before = Recent(); // k6 first ... k1 last
    HWND box = form_->RecentBox();
    HWND edit = reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETEDITCONTROL, 0, 0));
    SetFocus(edit);
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    // The open list holds the capture and takes the keys.
    HWND keys = GetCapture() ? GetCapture() : edit;
    for (int i = 0; i < 4; ++i) {
        // The lParam holds repeat count 1, scan code 0x50 and the extended-key flag of an arrow
        // key; the key-up adds the two top bits for a key that was down and is released.
        SendMessageW(keys, WM_KEYDOWN, VK_DOWN, 0x01500001);
        SendMessageW(keys, WM_KEYUP, VK_DOWN, 0xC1500001);
        Pump();
    }
    EXPECT_EQ(form_->CurrentLGP(), paths[5]);
    EXPECT_EQ(Recent(), before);
    EXPECT_EQ(NameColumn(), std::vector<std::wstring>{L"K6.TEX"});

    // Read before Enter, which reorders the entries; the index fits the order saved in before.
    int highlighted = static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
    // At 0 the choice would be the archive already open, and the checks below would pass without
    // any change.
    ASSERT_GT(highlighted, 0);
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(edit, WM_CHAR, 13, 0x001C0001);
    Pump();
    EXPECT_EQ(form_->CurrentLGP(), before[static_cast<std::size_t>(highlighted)]);
    EXPECT_EQ(Recent().front(), before[static_cast<std::size_t>(highlighted)]);
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(AddressBarTest, ChoosingTheCurrentArchiveListedUnderALowerCaseDriveDoesNothing) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"low.lgp");
    std::wstring lower = LowerFirst(archive.wstring());
    Launch(lower);
    // The entry and the current path differ in the case of the drive letter. Compared by exact
    // text they would count as two archives, and the choice would read the changed file and show
    // NEW.TEX.
    ASSERT_EQ(Recent(), std::vector<std::wstring>{UpperFirst(lower)});
    WriteSmallArchive(archive, "NEW.TEX");
    ChooseRecent(0);
    EXPECT_EQ(form_->CurrentLGP(), lower);
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
}

TEST_F(AddressBarTest, ChoosingADeletedArchiveDoesNothing) {
    std::filesystem::path a = WriteExampleArchive(Scratch() / L"a.lgp");
    std::filesystem::path b = WriteExampleArchive(Scratch() / L"b.lgp");
    Launch(a.wstring());
    form_->SetCurrentLGP(b.wstring());
    form_->ListLGP(b.wstring());
    // The entry outlives its file. Choosing it brings no message, and neither the caption nor the
    // order of the entries changes.
    std::filesystem::remove(a);

    ChooseRecent(1);
    EXPECT_EQ(form_->CurrentLGP(), b.wstring());
    EXPECT_EQ(Caption(), L"Tesserine - b.lgp");
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{b.wstring(), a.wstring()}));
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(AddressBarTest, TypedPathInOtherCaseListsAndKeepsItsCase) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"Field.lgp");
    Launch();
    // LowerFirst comes last so that the drive letter is small whatever its case was. What is
    // expected is that one letter in upper case and the rest as typed.
    std::wstring typed = LowerFirst(OtherCase(archive.wstring()));
    TypeAndEnter(typed);
    EXPECT_EQ(form_->CurrentLGP(), typed);
    EXPECT_EQ(NameColumn().size(), 3u);
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{UpperFirst(typed)}));
}

TEST_F(AddressBarTest, TypedPathOfAnOlderEntryListsThatArchiveOnly) {
    std::filesystem::path a = WriteExampleArchive(Scratch() / L"a.lgp");
    std::filesystem::path b = Scratch() / L"b.lgp";
    WriteSmallArchive(b, "Z.TEX");
    std::filesystem::path c = Scratch() / L"c.lgp";
    WriteSmallArchive(c, "Y.TEX");
    Launch(a.wstring());
    for (const std::filesystem::path& p : {b, c}) {
        form_->SetCurrentLGP(p.wstring());
        form_->ListLGP(p.wstring());
    }
    ASSERT_EQ(Recent(), (std::vector<std::wstring>{c.wstring(), b.wstring(), a.wstring()}));

    // The path moves from the last place to the front, and the other two keep their order: c, b, a
    // becomes a, c, b.
    TypeAndEnter(a.wstring());
    EXPECT_EQ(form_->CurrentLGP(), a.wstring());
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{a.wstring(), c.wstring(), b.wstring()}));
    EXPECT_EQ(RecentEditText(), a.wstring());
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(AddressBarTest, TypedFolderPassesTheTestAndFailsTheListing) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    std::filesystem::path folder = Folder(L"games");
    Launch(archive.wstring());
    // A folder exists, so it passes the existence test and becomes the current path before the
    // listing fails. The failed listing adds no entry to the address bar.
    TypeAndEnter(folder.wstring());
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_EQ(answers_.messages[0].text, GenericErrorText());
    EXPECT_EQ(form_->CurrentLGP(), folder.wstring());
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{archive.wstring()}));
}

TEST_F(AddressBarTest, TypedTextThatNamesNoArchiveDoesNothing) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    // Here a folder with a backslash at its end is refused, while the test above shows one without
    // it accepted. The pattern *.lgp matches x.lgp but is not expanded.
    const std::wstring texts[] = {
        L"",
        L"C:\\a|b",
        (Scratch() / L"missing.lgp").wstring(),
        (Scratch() / L"*.lgp").wstring(),
        Scratch().wstring() + L"\\",
    };
    for (const std::wstring& text : texts) {
        TypeAndEnter(text);
        EXPECT_EQ(form_->CurrentLGP(), archive.wstring()) << text;
    }
    EXPECT_TRUE(answers_.messages.empty());
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{archive.wstring()}));
}

TEST_F(AddressBarTest, ExistenceTest) {
    std::filesystem::path file = WriteExampleArchive(Scratch() / L"Here.lgp");
    std::filesystem::path hidden = WriteExampleArchive(Scratch() / L"hidden.lgp");
    // The attribute is set after the file is written; the file exists and must still count as not
    // found.
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    std::filesystem::path folder = Folder(L"sub");
    struct Case {
        std::wstring path;
        bool found;
    };
    // Her?.lgp and * would match Here.lgp if patterns were expanded, so these rows check that they
    // are refused. The same folder appears twice, found without a backslash at its end and not
    // found with one.
    const Case cases[] = {
        {file.wstring(), true},
        {OtherCase(file.wstring()), true},
        {folder.wstring(), true},
        {(Scratch() / L"Her?.lgp").wstring(), false},
        {(Scratch() / L"*").wstring(), false},
        {hidden.wstring(), false},
        {(Scratch() / L"gone.lgp").wstring(), false},
        {folder.wstring() + L"\\", false},
        {L"C:\\a|b", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::PathFound(c.path), c.found) << c.path;
    }
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
} // namespace tesserine::uitest
