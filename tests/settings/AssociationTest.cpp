/*
 * Checks how the .lgp file type is tied to the program under HKEY_CLASSES_ROOT. The extension's
 * default value names the Tesserine class, and that class holds the description and the open
 * command with the executable's path. The tests register, toggle or simulate a start with a stored
 * choice, then read the keys back through raw calls, so the code under test does not vouch for
 * itself. The fixture clears the keys around each test, so no test relies on another.
 */
#include "RegistryFixture.h"

#include "settings/Association.h"
#include "settings/ProgramPath.h"
#include "settings/Settings.h"
#include "settings/modRegistry.h"
#include "ui/WindowHelpers.h"

namespace tesserine::settings::testing {
namespace {

const std::wstring kInstalled = L"C:\\Program Files\\Tess Tools\\Tesserine.exe";
const std::wstring kMoved = L"D:\\Portable Apps\\New Place\\Tesserine.exe";

std::wstring Default(const std::wstring& subkey) {
    // The stored characters come back with their terminating zero. Going through c_str() cuts the
    // text there, so that it compares equal to a plain literal. A missing value gives "(none)",
    // which no test stores.
    auto data = raw::Data(HKEY_CLASSES_ROOT, subkey, L"");
    return data ? std::wstring(data->c_str()) : L"(none)";
}

using AssociationTest = RegistryTest;

TEST_F(AssociationTest, CommandQuotesTheRunningExecutable) {
    EXPECT_EQ(AssociationCommand(kInstalled),
              L"\"C:\\Program Files\\Tess Tools\\Tesserine.exe\" %1");
    const std::wstring command = AssociationCommand();
    ASSERT_TRUE(command.starts_with(L"\"") && command.ends_with(L"\" %1")) << command;
    // One quote stands before the path and four characters (quote, blank, %1) after it, five in
    // all: a command of 45 characters holds a path of 40.
    const std::wstring path = command.substr(1, command.size() - 5);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_EQ(path, ExecutablePath());
}

TEST_F(AssociationTest, RegisterWritesTheThreeKeys) {
    RegisterAssociation(kInstalled);
    EXPECT_EQ(Default(L".lgp"), L"Tesserine");
    EXPECT_EQ(Default(L"Tesserine"), L"FF7 Data File");
    // The path with blanks stays whole between the quotes.
    EXPECT_EQ(Default(L"Tesserine\\shell\\open\\command"),
              L"\"C:\\Program Files\\Tess Tools\\Tesserine.exe\" %1");
}

TEST_F(AssociationTest, StartingAfterAMoveRewritesTheCommand) {
    ApplyAssociationAtStartup(L"1", kInstalled);
    // Simulates a start from another folder. Keys that already exist must not stop the rewrite, or
    // a double click would still open the old place.
    ApplyAssociationAtStartup(L"1", kMoved);
    EXPECT_EQ(Default(L"Tesserine\\shell\\open\\command"), AssociationCommand(kMoved));
    EXPECT_EQ(Default(L".lgp"), L"Tesserine");
}

TEST_F(AssociationTest, StartingWithOneTakesBackATakenOverExtension) {
    RegisterAssociation(kInstalled);
    raw::SetText(HKEY_CLASSES_ROOT, L".lgp", L"", L"OtherViewer.lgp");
    ApplyAssociationAtStartup(L"1", kInstalled);
    EXPECT_EQ(Default(L".lgp"), L"Tesserine");
}

TEST_F(AssociationTest, UnregisterRemovesOwnKeysWithTheirSubkeys) {
    RegisterAssociation(kInstalled);
    // An extra subkey makes the removal prove that it takes the whole tree; a plain key deletion
    // fails while subkeys exist.
    raw::SetText(HKEY_CLASSES_ROOT, L"Tesserine\\DefaultIcon", L"", L"icon");
    ApplyAssociationAtStartup(L"0", kInstalled);
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L".lgp"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine"));
}

TEST_F(AssociationTest, AnotherProgramsExtensionIsLeftAlone) {
    raw::SetText(HKEY_CLASSES_ROOT, L".lgp", L"", L"OtherViewer.lgp");
    raw::SetText(HKEY_CLASSES_ROOT, L".lgp", L"Content Type", L"application/x-other");
    RegisterAssociation(kInstalled);
    // Simulates another program claiming the extension after the registration. Removal has to look
    // at whose class the default value names: here the Tesserine key goes and .lgp stays.
    raw::SetText(HKEY_CLASSES_ROOT, L".lgp", L"", L"OtherViewer.lgp");

    UnregisterAssociation();
    EXPECT_EQ(Default(L".lgp"), L"OtherViewer.lgp");
    EXPECT_TRUE(raw::Data(HKEY_CLASSES_ROOT, L".lgp", L"Content Type"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine"));
}

TEST_F(AssociationTest, UnregisterLeavesOtherProgramsValuesAndSubkeysUnderTheExtension) {
    RegisterAssociation(kInstalled);
    raw::SetText(HKEY_CLASSES_ROOT, L".lgp", L"Content Type", L"application/x-other");
    raw::SetText(HKEY_CLASSES_ROOT, L".lgp\\OpenWithProgids", L"OtherViewer.lgp", L"");

    // The default value is the program's own and goes, but the key must stay as long as it holds a
    // foreign value or subkey.
    ApplyAssociationAtStartup(L"0", kInstalled);
    EXPECT_EQ(Default(L".lgp"), L"(none)");
    auto type = raw::Data(HKEY_CLASSES_ROOT, L".lgp", L"Content Type");
    ASSERT_TRUE(type);
    EXPECT_EQ(std::wstring(type->c_str()), L"application/x-other");
    EXPECT_TRUE(raw::Data(HKEY_CLASSES_ROOT, L".lgp\\OpenWithProgids", L"OtherViewer.lgp"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine"));

    // Once the other program has gone too, the empty key goes with the next removal.
    RegisterAssociation(kInstalled);
    raw::DeleteTree(HKEY_CLASSES_ROOT, L".lgp\\OpenWithProgids");
    RegDeleteKeyValueW(HKEY_CLASSES_ROOT, L".lgp", L"Content Type");
    UnregisterAssociation();
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L".lgp"));
}

TEST_F(AssociationTest, UnsetChoiceWritesZeroAndTouchesNoFileType) {
    raw::SetText(HKEY_CLASSES_ROOT, L".lgp", L"", L"OtherViewer.lgp");
    // The choice is matched as exact text, so "01" counts as unset although its number is 1.
    for (const wchar_t* text : {L"Error", L"", L"True", L"01"}) {
        CreateRegistryKey(SettingsKey);
        ApplyAssociationAtStartup(text, kInstalled);
        EXPECT_EQ(ReadSetting(L"Associate"), L"0") << text;
        EXPECT_EQ(Default(L".lgp"), L"OtherViewer.lgp") << text;
        EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine")) << text;
        // Replaces the "0" of this pass. Otherwise the next pass would find it still there and
        // succeed even if nothing had been written.
        WriteSetting(L"Associate", L"unset");
    }
}

TEST_F(AssociationTest, UnsetChoiceLeavesTheProgramsOwnRegistrationAsItIs) {
    // Neither removed nor pointed at the place the program now runs from.
    RegisterAssociation(kInstalled);
    // Writing a value does not create a missing key, so the key has to exist before the "0" can be
    // stored.
    CreateRegistryKey(SettingsKey);
    ApplyAssociationAtStartup(L"True", kMoved);
    EXPECT_EQ(ReadSetting(L"Associate"), L"0");
    EXPECT_EQ(Default(L".lgp"), L"Tesserine");
    EXPECT_EQ(Default(L"Tesserine"), L"FF7 Data File");
    EXPECT_EQ(Default(L"Tesserine\\shell\\open\\command"), AssociationCommand(kInstalled));
}

TEST_F(AssociationTest, TickingThenClearingLeavesNoExtensionKey) {
    // The toggle creates the settings key itself.
    EXPECT_TRUE(ToggleAssociation(false, kInstalled));
    EXPECT_EQ(ReadSetting(L"Associate"), L"1");
    EXPECT_EQ(Default(L"Tesserine\\shell\\open\\command"), AssociationCommand(kInstalled));

    // The argument is the state before the click and the result the state after it, so passing
    // true clears the choice and removes the keys.
    EXPECT_FALSE(ToggleAssociation(true, kInstalled));
    EXPECT_EQ(ReadSetting(L"Associate"), L"0");
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L".lgp"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine"));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(AssociationTest, StartupWithOneRegistersTheRunningProgram) {
    CreateRegistryKey(SettingsKey);
    WriteSetting(L"Associate", L"1");
    // No path is passed, so the start has to find the running executable by itself.
    PrepareSettings(ui::PrimaryScreenSize());
    EXPECT_EQ(Default(L"Tesserine\\shell\\open\\command"), AssociationCommand());
    EXPECT_EQ(ReadSetting(L"Associate"), L"1");
}

} // namespace
} // namespace tesserine::settings::testing
