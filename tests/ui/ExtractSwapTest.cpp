// The window's extraction under attack: a folder of the output, or the output folder itself,
// swapped for a link to another folder while the run writes.
#include "UiFixture.h"

#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <thread>

#include "HostTools.h"
#include "LgpWriter.h"

namespace tesserine::uitest {
namespace {

namespace fs = std::filesystem;

class ExtractionUnderAttack : public UiTest {
protected:
    void TearDown() override {
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
        UiTest::TearDown();
    }
};

TEST_F(ExtractionUnderAttack, AFolderSwappedForALinkWritesNothingOutsideAndTheRunFails) {
    const fs::path archive = Scratch() / L"magic.lgp";
    testkit::WriteMagicLikeArchive(archive, 3000, 1400);
    struct Case {
        const wchar_t* swapped; // below the output folder; empty for the folder itself
        const wchar_t* ordinaryPaths;
    };
    const Case cases[] = {{L"ff7", nullptr}, {L"", nullptr}, {L"ff7", L"1"}, {L"", L"1"}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "run " << run << (c.ordinaryPaths ? ", ordinary" : ""));
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", c.ordinaryPaths);
        const std::wstring n = std::to_wstring(run++);
        const fs::path out = Folder(L"out" + n);
        const fs::path target = Folder(L"elsewhere" + n);
        const fs::path link = Scratch() / (L"link" + n);
        if (std::error_code error = testkit::MakeSymlink(target, link)) {
            GTEST_SKIP() << "no links here: " << error.message();
        }
        const fs::path swapped = *c.swapped ? out / c.swapped : out;
        const fs::path probe = *c.swapped ? swapped / L"data" : swapped / L"ff7";

        ui::FrmMain& form = Start(archive.wstring());
        prompts_.browseAnswer = out.wstring();
        // The swap starts once the folder's first file exists and lands while the run goes
        // on: within 500 entries at the latest, as the run waits for it there.
        std::thread swap;
        std::error_code swapError;
        std::size_t swapStart = 0;
        form.SetRunObserver([&](std::size_t done) {
            if (!swapStart && fs::exists(probe)) {
                swapStart = done;
                swap =
                    std::thread([&] { swapError = testkit::ExchangePaths(swapped, link, probe); });
            } else if (swapStart && done == swapStart + 500) {
                swap.join();
            }
        });
        form.SelectAllRows();
        Extract(form);
        if (swap.joinable()) {
            swap.join();
        }
        form.SetRunObserver({});
        // The link goes first: removing the scratch folder must not reach through it.
        testkit::RemoveLink(swapStart && !swapError ? swapped : link);
        if (swapError == std::errc::operation_not_supported) {
            GTEST_SKIP() << "no atomic swap here";
        }
        ASSERT_FALSE(swapError) << swapError.message();
        ASSERT_NE(swapStart, 0u);

        std::size_t outside = 0;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(target, error); it != fs::end(it);
             it.increment(error)) {
            ++outside;
        }
        EXPECT_EQ(outside, 0u);
        const std::wstring status = form.StatusText();
        EXPECT_TRUE(std::regex_match(
            status, std::wregex(LR"(\d+ of 3,?000 files \(.*\) extracted in .*s - failed at .+)")))
            << status;
        ASSERT_EQ(prompts_.messages.size(), 1u) << status;
        EXPECT_EQ(prompts_.messages[0].text, GenericErrorText());
        prompts_.messages.clear();
    }
}

} // namespace
} // namespace tesserine::uitest
