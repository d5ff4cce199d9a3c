/*
 * Checks the text-based registry access: splitting a path into root and subkey, then reading,
 * writing, creating and deleting through such paths. Failures come out in three ways that callers
 * must keep apart. A malformed path shows a message box and reads as empty text, an unknown root
 * reads as empty text without a box, and a failed read under a valid root gives "Error". Raw calls
 * prepare or inspect data that the tested functions could not produce or would alter.
 */
#include "RegistryFixture.h"

#include "settings/Settings.h"
#include "settings/modRegistry.h"

namespace tesserine::settings::testing {
namespace {

// The same key as kSettingsSubkey under HKEY_CURRENT_USER, but with the root's name in front, as
// the tested functions expect it. The raw calls take root and subkey separately.
const std::wstring kKey = SettingsKey;
const std::wstring kSub = kKey + L"\\Sub";

TEST(RegistryPathTest, SplitsAtTheFirstBackslash) {
    RecordingPrompts prompts;
    Prompts* previous = InstallPrompts(&prompts);
    struct Case {
        std::wstring path;
        HKEY root;
        std::wstring subkey;
    };
    // A root name alone is valid and leaves an empty subkey. Later backslashes belong to the
    // subkey, so just the first one splits the path.
    const Case cases[] = {
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER, L""},
        {L"HKEY_CLASSES_ROOT\\Tesserine\\shell\\open\\command", HKEY_CLASSES_ROOT,
         L"Tesserine\\shell\\open\\command"},
        {L"HKEY_LOCAL_MACHINE\\Software", HKEY_LOCAL_MACHINE, L"Software"},
        {L"HKEY_USERS\\.DEFAULT", HKEY_USERS, L".DEFAULT"},
        {L"HKEY_PERFORMANCE_DATA\\x", HKEY_PERFORMANCE_DATA, L"x"},
        {L"HKEY_CURRENT_CONFIG\\x", HKEY_CURRENT_CONFIG, L"x"},
        {L"HKEY_DYN_DATA\\x", HKEY_DYN_DATA, L"x"},
        // Well formed but no root: no box, no root.
        {L"HKEY_NOWHERE\\Software", nullptr, L"Software"},
        {L"HKEY_Current_User\\Software", nullptr, L"Software"},
    };
    for (const auto& c : cases) {
        const RegistryPath split = SplitRegistryPath(c.path);
        EXPECT_EQ(split.root, c.root) << c.path;
        EXPECT_EQ(split.subkey, c.subkey) << c.path;
    }
    EXPECT_TRUE(prompts.messages.empty());
    // Root names are matched with their exact case.
    EXPECT_EQ(RootKeyFromName(L"hkey_current_user"), nullptr);
    InstallPrompts(previous);
}

TEST(RegistryPathTest, MalformedPathShowsTheFormatBoxAndHasNoRoot) {
    RecordingPrompts prompts;
    Prompts* previous = InstallPrompts(&prompts);
    // What makes these malformed is a start other than an upper-case HKEY_ prefix, or a backslash
    // at the end. The empty text fails as well.
    const std::wstring malformed[] = {L"hkey_current_user\\Software",
                                      L"HKEY_CURRENT_USER\\",
                                      L"HKEY_CURRENT_USER\\Software\\",
                                      L"",
                                      L"HKEY",
                                      L"Software\\Quillsmith"};
    for (const auto& path : malformed) {
        // Emptied for each path, so that the count of one below proves a box for this very path.
        prompts.messages.clear();
        EXPECT_EQ(SplitRegistryPath(path).root, nullptr) << path;
        ASSERT_EQ(prompts.messages.size(), 1u) << path;
        EXPECT_EQ(prompts.messages[0].text, L"Incorrect Format:\n\n" + path);
        EXPECT_EQ(prompts.messages[0].caption, L"Tesserine");
        EXPECT_EQ(prompts.messages[0].type, static_cast<UINT>(MB_OK));
    }
    InstallPrompts(previous);
}

using RegistryAccessTest = RegistryTest;

TEST_F(RegistryAccessTest, MalformedPathTouchesNothing) {
    CreateRegistryKey(kKey);
    // This value must survive the rejected calls below, above all the deletion, whose path differs
    // from the real key just by its last backslash.
    raw::SetText(HKEY_CURRENT_USER, std::wstring(kSettingsSubkey) + L"\\Keep", L"v", L"kept");

    EXPECT_EQ(ReadRegistryValue(kKey + L"\\Keep\\", L"v"), L"");
    WriteRegistryValue(kKey + L"\\", L"w", L"written");
    CreateRegistryKey(kKey + L"\\New\\");
    DeleteRegistryKey(kKey + L"\\Keep\\");

    // One box for each of the four calls: read, write, create and delete.
    EXPECT_EQ(prompts.messages.size(), 4u);
    EXPECT_FALSE(raw::Data(HKEY_CURRENT_USER, kSettingsSubkey, L"w"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CURRENT_USER, std::wstring(kSettingsSubkey) + L"\\New"));
    EXPECT_EQ(ReadRegistryValue(kKey + L"\\Keep", L"v"), L"kept");
}

TEST_F(RegistryAccessTest, PathWithoutRootReadsEmptyAndWritesNothing) {
    EXPECT_EQ(ReadRegistryValue(L"HKEY_NOWHERE\\Software", L"x"), L"");
    CreateRegistryKey(L"HKEY_NOWHERE\\Software\\Quillsmith\\Tesserine");
    EXPECT_FALSE(raw::KeyExists(HKEY_CURRENT_USER, kSettingsSubkey));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(RegistryAccessTest, FailedReadsGiveError) {
    // A missing key and a missing value look the same to the caller.
    EXPECT_EQ(ReadRegistryValue(kKey, L"Missing"), L"Error"); // no key
    CreateRegistryKey(kKey);
    EXPECT_EQ(ReadRegistryValue(kKey, L"Missing"), L"Error"); // no value
    EXPECT_EQ(ReadRegistryValue(kKey, L""), L"Error");        // no default value
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(RegistryAccessTest, WrittenTextsReadBackExactly) {
    CreateRegistryKey(kKey);
    // The list leaves out texts with leading blanks, since reading drops those. The last entry
    // reads back like a failure, so "Error" as a stored text cannot be told from a failed read.
    const std::wstring texts[] = {
        L"",
        L"C:\\Program Files\\Square Soft\\data\\",
        L"C:\\Spiele\\\u00c4rger \u00fcber Umlaute\\",
        L"\u30d5\u30a1\u30a4\u30ca\u30eb \u2014 \U0001F3AE",
        L"ends with blanks   ",
        L"a|b||c",
        L"Error",
    };
    for (const auto& text : texts) {
        WriteRegistryValue(kKey, L"Text", text);
        EXPECT_EQ(ReadRegistryValue(kKey, L"Text"), text);
        // Stored as REG_SZ with its terminating zero.
        EXPECT_EQ(raw::Data(HKEY_CURRENT_USER, kSettingsSubkey, L"Text"),
                  std::wstring(text.c_str(), text.size() + 1));
    }
}

TEST_F(RegistryAccessTest, LeadingBlanksAreDroppedTrailingBlanksKept) {
    // Unlike WriteRegistryValue, the raw call creates the key when it is missing, so no
    // CreateRegistryKey is needed first.
    raw::SetText(HKEY_CURRENT_USER, kSettingsSubkey, L"Blanks", L"   C:\\Games  ");
    EXPECT_EQ(ReadRegistryValue(kKey, L"Blanks"), L"C:\\Games  ");
    raw::SetText(HKEY_CURRENT_USER, kSettingsSubkey, L"Only", L"    ");
    EXPECT_EQ(ReadRegistryValue(kKey, L"Only"), L"");
}

TEST_F(RegistryAccessTest, TextEndsAtItsFirstZero) {
    const wchar_t embedded[] = L"first\0second";
    // sizeof counts both zeros: 5 + 1 + 6 + 1 = 13 characters, or 26 bytes, are stored. Reading
    // stops after the first five.
    raw::SetValue(HKEY_CURRENT_USER, kSettingsSubkey, L"Zero", REG_SZ, embedded, sizeof embedded);
    EXPECT_EQ(ReadRegistryValue(kKey, L"Zero"), L"first");
}

TEST_F(RegistryAccessTest, DataStoredWithoutTerminatingZeroReadsWhole) {
    const std::wstring text = L"C:\\FF7\\";
    // Seven characters are stored as 14 bytes with no zero behind them, so the reader must end the
    // text by the stored size and not by searching for a zero.
    raw::SetValue(HKEY_CURRENT_USER, kSettingsSubkey, L"Bare", REG_SZ, text.data(),
                  static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    EXPECT_EQ(ReadRegistryValue(kKey, L"Bare"), text);
    // No data at all is the empty text, not a failure.
    raw::SetValue(HKEY_CURRENT_USER, kSettingsSubkey, L"Empty", REG_SZ, L"", 0);
    EXPECT_EQ(ReadRegistryValue(kKey, L"Empty"), L"");
}

TEST_F(RegistryAccessTest, DataIsTakenAsTextWhateverItsType) {
    const wchar_t text[] = L"%SystemRoot%\\FF7";
    // REG_EXPAND_SZ is among the types to show that %SystemRoot% comes back unexpanded.
    for (DWORD type : {DWORD{REG_EXPAND_SZ}, DWORD{REG_BINARY}, DWORD{REG_NONE}}) {
        raw::SetValue(HKEY_CURRENT_USER, kSettingsSubkey, L"Typed", type, text, sizeof text);
        EXPECT_EQ(ReadRegistryValue(kKey, L"Typed"), L"%SystemRoot%\\FF7") << type;
    }
}

TEST_F(RegistryAccessTest, ReadLimitIsTheBufferWithTheTerminatingZero) {
    CreateRegistryKey(kKey);
    const std::wstring fits(kReadLimit - 1, L'x');
    WriteRegistryValue(kKey, L"Long", fits);
    EXPECT_EQ(ReadRegistryValue(kKey, L"Long"), fits);
    // One character more leaves no room for the terminating zero. Had the write failed, the
    // earlier text would still be read, so "Error" shows that it is the read that gives up.
    WriteRegistryValue(kKey, L"Long", fits + L"x");
    EXPECT_EQ(ReadRegistryValue(kKey, L"Long"), L"Error");
}

TEST_F(RegistryAccessTest, WriteNeverCreatesTheKey) {
    // Neither the subkey nor its parent exists here. The write is dropped without a box, so
    // callers have to create the key first.
    WriteRegistryValue(kSub, L"Value", L"text");
    EXPECT_FALSE(raw::KeyExists(HKEY_CURRENT_USER, kSettingsSubkey));
    EXPECT_EQ(ReadRegistryValue(kSub, L"Value"), L"Error");
}

TEST_F(RegistryAccessTest, EmptyValueNameIsTheDefaultValue) {
    CreateRegistryKey(kKey);
    WriteRegistryValue(kKey, L"", L"default text");
    // The text has 12 characters; the thirteenth is the literal's own zero, which is stored too.
    EXPECT_EQ(raw::Data(HKEY_CURRENT_USER, kSettingsSubkey, L""),
              std::wstring(L"default text", 13));
    EXPECT_EQ(ReadRegistryValue(kKey, L""), L"default text");
}

TEST_F(RegistryAccessTest, CreateMakesTheWholeChainAndDeleteRemovesTheTree) {
    const std::wstring deep = kKey + L"\\a\\b\\c";
    CreateRegistryKey(deep);
    EXPECT_TRUE(raw::KeyExists(HKEY_CURRENT_USER, std::wstring(kSettingsSubkey) + L"\\a\\b\\c"));
    WriteRegistryValue(deep, L"v", L"1");
    CreateRegistryKey(deep); // an existing key stays as it is
    EXPECT_EQ(ReadRegistryValue(deep, L"v"), L"1");

    // Takes b and c along with a, while the parent key has to stay.
    DeleteRegistryKey(kKey + L"\\a");
    EXPECT_FALSE(raw::KeyExists(HKEY_CURRENT_USER, std::wstring(kSettingsSubkey) + L"\\a"));
    EXPECT_TRUE(raw::KeyExists(HKEY_CURRENT_USER, kSettingsSubkey));
    DeleteRegistryKey(kKey + L"\\a"); // already gone: nothing happens
    EXPECT_TRUE(prompts.messages.empty());
}

} // namespace
} // namespace tesserine::settings::testing
