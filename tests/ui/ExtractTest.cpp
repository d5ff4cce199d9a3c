// Extraction and quick view from the window.
#include "UiFixture.h"

#include <commctrl.h>

#include <functional>

#include "LgpWriter.h"
#include "TempFolder.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

using settings::ReadSetting;

// A message-only window that runs a check when its message arrives, to look at the main
// window from inside the message processing of a run.
class Probe {
public:
    // The window belongs to the thread that builds the Probe, so the check later runs on that
    // thread. The window keeps a raw pointer to this object, so a Probe must stay at its address
    // until it is destroyed.
    explicit Probe(std::function<void()> check) : check_(std::move(check)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Probe::Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TesserineTestProbe";
        // From the second Probe on, this call fails because the class name is already registered.
        // The result is ignored, since the earlier registration still serves the CreateWindowExW
        // below.
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
        // Messages sent while CreateWindowExW is still working arrive before this pointer is set.
        // Procedure therefore tests self for null and hands those messages to DefWindowProcW.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Probe() { DestroyWindow(hwnd_); }
    // Returns at once, from whichever thread it is called. The check runs when the window's own
    // thread next takes messages, which during a run means between the window's other work.
    void Post() { PostMessageW(hwnd_, WM_APP, 0, 0); }
    // Counts the checks that ran. Tests compare it with 1, because expectations inside a check
    // that never ran would otherwise pass unnoticed.
    int runs = 0;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_APP && self) {
            ++self->runs;
            self->check_();
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    std::function<void()> check_;
    HWND hwnd_ = nullptr;
};

// Eight entries of 20,000 bytes each, every one of other bytes.
std::filesystem::path WriteEightEntries(const std::filesystem::path& path) {
    testkit::LgpWriter w;
    w.Header(8);
    for (int k = 1; k <= 8; ++k) {
        std::string name = "E" + std::to_string(k) + ".BIN";
        // Blocks start 20,100 bytes apart: E1.BIN at 400, E2.BIN at 20,500, E8.BIN at 141,100. The
        // 100 bytes beyond the 20,000 of data leave room for what precedes the data in a block, so
        // neighbours don't overlap.
        std::int32_t at = 400 + (k - 1) * 20100;
        w.Entry(k, name, at).Block(at, name, testkit::Pattern(20000, static_cast<char>(k)));
    }
    w.Save(path);
    return path;
}

// Common ground for the extraction tests: each start helper writes an archive into the scratch
// folder and opens the window on it. StartWithEightEntries also sets the folder answer, while
// after StartWithExample the test sets prompts_.browseAnswer itself.
class Extraction : public UiTest {
protected:
    ui::FrmMain& StartWithExample() {
        archive_ = WriteExampleArchive(Scratch() / L"example.lgp");
        return Start(archive_.wstring());
    }
    // Eight entries listed, the browser answering the new folder out_.
    ui::FrmMain& StartWithEightEntries() {
        archive_ = WriteEightEntries(Scratch() / L"eight.lgp");
        ui::FrmMain& form = Start(archive_.wstring());
        out_ = Folder(L"out");
        prompts_.browseAnswer = out_.wstring();
        return form;
    }
    std::filesystem::path archive_;
    // Set by StartWithEightEntries alone. Tests that start the window another way keep their
    // target folder in a local variable.
    std::filesystem::path out_;
};

TEST_F(Extraction, TwoOfThreeRowsAreWrittenAndReported) {
    ui::FrmMain& form = StartWithExample();
    std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    // Must be read before the run, because a completed run overwrites the setting. The old value
    // is what the browser should have been opened with.
    std::wstring startFolder = ReadSetting(L"ExtractDir");
    // An existing longer file of an entry's name is replaced.
    testkit::WriteBytes(out / L"B.TEX", std::string(5000, 'x'));
    SelectRows({1, 2});

    // The entries are written by a worker, so files, status and setting may not be checked until
    // AwaitRun has returned.
    form.RunCommand(IDM_EXTRACT);
    AwaitRun(form);

    ASSERT_EQ(prompts_.browseCalls.size(), 1u);
    EXPECT_EQ(prompts_.browseCalls[0].prompt,
              L"Choose the directory to extract the selected files to:");
    EXPECT_EQ(prompts_.browseCalls[0].initialFolder, startFolder);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(testkit::ReadBytes(out / L"B.TEX"), "0123456789");
    EXPECT_TRUE(std::filesystem::exists(out / L"C.TEX"));
    EXPECT_EQ(std::filesystem::file_size(out / L"C.TEX"), 0u);
    EXPECT_FALSE(std::filesystem::exists(out / L"A.TEX"));
    // The folder is stored with a closing backslash although the browser's answer came without
    // one.
    EXPECT_EQ(ReadSetting(L"ExtractDir"), out.wstring() + L"\\");

    std::wstring status = form.StatusText();
    // rfind with position 0 can match at the start alone, which makes it a prefix test. The
    // elapsed time that follows differs from run to run, so the lines after this one check no more
    // than the ending.
    EXPECT_EQ(status.rfind(L"2 files (10 bytes) extracted in ", 0), 0u) << status;
    EXPECT_EQ(status.back(), L's');
    PBRANGE range{};
    SendMessageW(form.ProgressBar(), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    // The bar counts files, not bytes: two selected rows give a range up to 2, and a full run ends
    // at position 2.
    EXPECT_EQ(range.iHigh, 2);
    EXPECT_EQ(SendMessageW(form.ProgressBar(), PBM_GETPOS, 0, 0), 2);
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));
    EXPECT_TRUE(ButtonEnabled(IDT_EXTRACT));
}

TEST_F(Extraction, CorruptEntryStopsTheRunAfterTheGoodOnes) {
    // C.TEX claims 100 bytes but the file ends 10 bytes into its data.
    testkit::LgpWriter w;
    w.Header(3)
        .Entry(1, "A.TEX", 97)
        .Entry(2, "B.TEX", 200)
        .Entry(3, "C.TEX", 300)
        .Block(97, "A.TEX", "aaaa")
        .Block(200, "B.TEX", "bbbbbb")
        .Block(300, "C.TEX", 100, "cccccccccc");
    archive_ = Scratch() / L"corrupt.lgp";
    w.Save(archive_);
    ui::FrmMain& form = Start(archive_.wstring());
    std::wstring extractDir = ReadSetting(L"ExtractDir");
    std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring() + L"\\";
    SelectRows({0, 1, 2});

    Extract(form);

    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, kCorruptText);
    EXPECT_EQ(prompts_.messages[0].caption, L"Error");
    EXPECT_EQ(prompts_.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(testkit::ReadBytes(out / L"A.TEX"), "aaaa");
    EXPECT_EQ(testkit::ReadBytes(out / L"B.TEX"), "bbbbbb");
    // The short entry leaves no partial file behind, while the two entries before it stay on disk.
    // Their 4 and 6 bytes make the 10 in the status line.
    EXPECT_FALSE(std::filesystem::exists(out / L"C.TEX"));
    std::wstring status = form.StatusText();
    EXPECT_EQ(status.rfind(L"2 of 3 files (10 bytes) extracted in ", 0), 0u) << status;
    EXPECT_TRUE(status.ends_with(L"s - failed at C.TEX")) << status;
    // A corrupt entry leaves the stored folder as it was. The failed write in the next test
    // differs here: it does store the chosen folder.
    EXPECT_EQ(ReadSetting(L"ExtractDir"), extractDir);
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));
    EXPECT_TRUE(ButtonEnabled(IDT_EXTRACT));
}

TEST_F(Extraction, FailureToWriteShowsTheErrorAndStillCloses) {
    ui::FrmMain& form = StartWithExample();
    std::filesystem::path out = Folder(L"out");
    std::filesystem::create_directories(out / L"B.TEX"); // a folder where the file should go
    prompts_.browseAnswer = out.wstring();
    SelectRows({1});

    Extract(form);

    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, GenericErrorText());
    EXPECT_EQ(ReadSetting(L"ExtractDir"), out.wstring() + L"\\");
    // The closing line says what was written and that the run failed.
    std::wstring status = form.StatusText();
    // A total of zero bytes is shown with no digit at all, so the bracket is followed directly by
    // the space before "bytes".
    EXPECT_EQ(status.rfind(L"0 of 1 files ( bytes) extracted in ", 0), 0u) << status;
    EXPECT_TRUE(status.ends_with(L"s - failed at B.TEX")) << status;
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));
}

TEST_F(Extraction, TotalBeyond32BitsEndsTheRunBeforeAnythingIsCopied) {
    // The sizes are only claimed; A.TEX and B.TEX together pass 2,147,483,647 bytes.
    testkit::LgpWriter w;
    // A.TEX alone, at 1,500,000,000, still fits in a signed 32-bit total. Adding B.TEX gives
    // 2,500,000,000, which doesn't, so B.TEX is the entry named as failed and C.TEX plays no part.
    w.Header(3)
        .Entry(1, "A.TEX", 97)
        .Entry(2, "B.TEX", 200)
        .Entry(3, "C.TEX", 300)
        .Block(97, "A.TEX", 1500000000, "a")
        .Block(200, "B.TEX", 1000000000, "b")
        .Block(300, "C.TEX", "cccccccccc");
    archive_ = Scratch() / L"huge.lgp";
    w.Save(archive_);
    ui::FrmMain& form = Start(archive_.wstring());
    std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    SelectRows({0, 1, 2});

    Extract(form);

    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, GenericErrorText());
    // The total is worked out before the first copy, so not even A.TEX, whose own size fits, may
    // appear in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(out));
    // The closing steps still run: nothing of the three was written.
    EXPECT_EQ(ReadSetting(L"ExtractDir"), out.wstring() + L"\\");
    std::wstring status = form.StatusText();
    EXPECT_EQ(status.rfind(L"0 of 3 files ( bytes) extracted in ", 0), 0u) << status;
    EXPECT_TRUE(status.ends_with(L"s - failed at B.TEX")) << status;
    PBRANGE range{};
    SendMessageW(form.ProgressBar(), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    // The range is 100 and not 3, the number of selected files: a run that ends while adding up
    // the sizes doesn't leave the bar counting files.
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageW(form.ProgressBar(), PBM_GETPOS, 0, 0), 100);
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));
    EXPECT_TRUE(ButtonEnabled(IDT_EXTRACT));
}

TEST_F(Extraction, ClosingTimeCountsUntilTheErrorBoxIsAnswered) {
    // The box takes a while to be answered; the closing line's time includes that wait.
    struct SlowAnswer : FakePrompts {
        int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                        UINT type) override {
            // The wait comes before the answer is recorded and returned, so the caller is held up
            // for it just as by a user who leaves the box open.
            Sleep(400);
            return FakePrompts::ShowMessage(owner, text, caption, type);
        }
    } slow;
    ui::FrmMain& form = StartWithExample();
    std::filesystem::path out = Folder(L"out");
    std::filesystem::create_directories(out / L"B.TEX");
    slow.browseAnswer = out.wstring();
    SelectRows({1});
    InstallPrompts(&slow);
    Extract(form);
    // The usual prompts go back in before slow leaves scope, so that no pointer to a destroyed
    // object stays installed. What was shown during the run is therefore found in slow.messages,
    // not in prompts_.
    InstallPrompts(&prompts_);

    ASSERT_EQ(slow.messages.size(), 1u);
    std::wstring status = form.StatusText();
    const std::wstring lead = L"0 of 1 files ( bytes) extracted in ";
    ASSERT_EQ(status.rfind(lead, 0), 0u) << status;
    // stod reads the digits after the lead and stops at the "s". The bound lies 50 ms under the
    // 400 ms wait to allow for coarse timers and rounding, yet a time taken before the box was
    // answered would fall well below it.
    EXPECT_GE(std::stod(status.substr(lead.size())), 0.35) << status;
}

TEST_F(Extraction, CancelledBrowserOrNoArchiveChangesNothing) {
    ui::FrmMain& form = Start();
    prompts_.browseAnswer = Folder(L"out").wstring();
    std::wstring status = form.StatusText();
    std::wstring extractDir = ReadSetting(L"ExtractDir");
    Extract(form); // no archive listed yet
    EXPECT_EQ(form.StatusText(), status);
    EXPECT_EQ(ReadSetting(L"ExtractDir"), extractDir);

    archive_ = WriteExampleArchive(Scratch() / L"example.lgp");
    form.SetCurrentLGP(archive_.wstring());
    form.ListLGP(archive_.wstring());
    status = form.StatusText();
    // An empty answer stands for a cancelled browser.
    prompts_.browseAnswer.clear();
    Extract(form);
    // One call comes from each Extract, so the folder is asked for even when no archive is listed.
    // The run is given up after that question, not before it.
    EXPECT_EQ(prompts_.browseCalls.size(), 2u);
    EXPECT_EQ(form.StatusText(), status);
    EXPECT_EQ(SendMessageW(form.ProgressBar(), PBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(ReadSetting(L"ExtractDir"), extractDir);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(Scratch() / L"out"));
}

TEST_F(Extraction, RunInProgressIgnoresCommands) {
    ui::FrmMain& form = StartWithExample();
    std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    HWND window = form.Handle();
    bool cancelShown = false;
    // The check runs on the window's thread in the middle of the run and sees the controls as a
    // user would then: list and Extract button disabled, View button and menu still enabled.
    Probe probe([&] {
        EXPECT_FALSE(IsWindowEnabled(form.FileList()));
        EXPECT_FALSE(ButtonEnabled(IDT_EXTRACT));
        EXPECT_TRUE(ButtonEnabled(IDT_VIEW));
        EXPECT_TRUE(MenuEnabled(IDM_EXTRACT)); // the File menu stays as it was
        cancelShown = IsWindowVisible(form.CancelButton()) != FALSE;
    });
    // Keeps the hook from posting a second time. If the posted extract command did open another
    // browser, the messages would otherwise be posted again and again; this way the browseCalls
    // count simply shows 2.
    bool posted = false;
    prompts_.onBrowse = [&] {
        // Arrive while the run works: they must neither start anything nor cut it off.
        if (posted) {
            return;
        }
        posted = true;
        // Messages posted to one thread are taken in order, so the probe sees the window before
        // any of the three commands has been handled.
        probe.Post();
        PostMessageW(window, WM_COMMAND, IDM_EXTRACT, 0);
        PostMessageW(window, WM_COMMAND, IDM_VIEW, 0);
        PostMessageW(window, WM_COMMAND, IDM_OPEN, 0);
    };
    SelectRows({0, 1, 2});

    Extract(form);
    EXPECT_EQ(probe.runs, 1);
    EXPECT_TRUE(cancelShown);
    EXPECT_FALSE(IsWindowVisible(form.CancelButton()));
    EXPECT_EQ(prompts_.browseCalls.size(), 1u);
    // The View button stays enabled during a run, but the command behind it is ignored: nothing
    // has reached the shell.
    EXPECT_TRUE(prompts_.shellOpens.empty());
    EXPECT_EQ(std::filesystem::file_size(out / L"A.TEX"), 5000u);
    EXPECT_TRUE(std::filesystem::exists(out / L"B.TEX"));
    EXPECT_TRUE(std::filesystem::exists(out / L"C.TEX"));
    // The three sizes are 5,000, 10 and 0 bytes, which gives the 5,010 in the status line.
    EXPECT_EQ(form.StatusText().rfind(L"3 files (5,010 bytes) extracted in ", 0), 0u);
}

TEST_F(Extraction, DuringARunTheExtractButtonWaitsWhereverItStands) {
    ui::FrmMain& form = StartWithEightEntries();
    // As the customize dialog does it: Exit to the third position, Extract behind it.
    SendMessageW(form.Toolbar(), TB_MOVEBUTTON, 5, 2);
    // Each flag starts as the opposite of what is expected, so a probe that didn't run can't make
    // the test pass.
    bool exitEnabled = false, extractEnabled = true, viewEnabled = false;
    Probe probe([&] {
        exitEnabled = ButtonEnabled(IDT_EXIT);
        extractEnabled = ButtonEnabled(IDT_EXTRACT);
        viewEnabled = ButtonEnabled(IDT_VIEW);
    });
    prompts_.onBrowse = [&] { probe.Post(); };
    form.SelectAllRows();
    Extract(form);
    EXPECT_EQ(probe.runs, 1);
    EXPECT_TRUE(exitEnabled);
    EXPECT_FALSE(extractEnabled);
    EXPECT_TRUE(viewEnabled);
    EXPECT_TRUE(ButtonEnabled(IDT_EXTRACT));
}

TEST_F(Extraction, AListingAskedForDuringARunIsRefusedButBecomesCurrentLGP) {
    ui::FrmMain& form = StartWithEightEntries();
    // No file of this name is written. The call must be turned away because a run is going on, so
    // a failed open would be a sign that the listing had been tried.
    const std::wstring other = (Scratch() / L"other.lgp").wstring();
    std::size_t rowsSeen = 0;
    Probe probe([&] {
        form.ListLGP(other);
        rowsSeen = form.Rows().size();
    });
    prompts_.onBrowse = [&] { probe.Post(); };
    form.SelectAllRows();
    Extract(form);
    EXPECT_EQ(probe.runs, 1);
    // The eight rows of the running archive stay in place after the refused call, though the
    // current archive name has already changed to the other one.
    EXPECT_EQ(rowsSeen, 8u);
    EXPECT_EQ(form.CurrentLGP(), other);
    // The run went on with the archive it started from.
    EXPECT_EQ(testkit::ReadBytes(out_ / L"E8.BIN"), testkit::Pattern(20000, 8));
    EXPECT_EQ(form.StatusText().rfind(L"8 files (160,000 bytes) extracted in ", 0), 0u);
}

// Waits on the run's worker until the window has seen the stop.
void AwaitStop(ui::FrmMain& form) {
    // Holding the worker here makes the result exact: without it, more entries could be written
    // before the window got to the posted message. The loop gives up after 3,000 short sleeps, so
    // a stop that never arrives fails the test instead of hanging it.
    for (int i = 0; i < 3000 && !form.ExtractStopRequested(); ++i) {
        Sleep(1);
    }
}

TEST_F(Extraction, EscOrCancelStopsBetweenEntriesWithCompleteFiles) {
    std::filesystem::path archive = WriteEightEntries(Scratch() / L"eight.lgp");
    const std::function<void(ui::FrmMain&)> stops[] = {
        [](ui::FrmMain& form) { PostMessageW(form.FileList(), WM_KEYDOWN, VK_ESCAPE, 0x00010001); },
        [](ui::FrmMain& form) { PostMessageW(form.CancelButton(), BM_CLICK, 0, 0); },
        // The run disables the list that had the focus, leaving none: keys then come to
        // the window as system keys.
        [](ui::FrmMain& form) {
            PostMessageW(form.Handle(), WM_SYSKEYDOWN, VK_ESCAPE, 0x00010001);
        },
    };
    for (const auto& stop : stops) {
        ui::FrmMain& form = Start(archive.wstring());
        std::filesystem::path out = Scratch() / L"out";
        // Every pass uses the same folder, so files of the previous pass must go before this one
        // counts its own.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        prompts_.browseAnswer = out.wstring();
        // The observer is called on the worker with the number of entries finished so far.
        // Stopping at 2 and waiting there means E1.BIN and E2.BIN are complete and E3.BIN has not
        // been begun.
        form.SetRunObserver([&](std::size_t done) {
            if (done == 2) {
                stop(form);
                AwaitStop(form);
            }
        });
        form.SelectAllRows();
        Extract(form);

        EXPECT_TRUE(prompts_.messages.empty());
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            ++files;
            std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "E1.BIN" || name == "E2.BIN") << name;
            // The digit in the name gives the fill byte: for E2.BIN, '2' - '0' is 2, the value
            // WriteEightEntries used for that entry.
            EXPECT_EQ(testkit::ReadBytes(entry.path()),
                      testkit::Pattern(20000, static_cast<char>(name[1] - '0')));
        }
        EXPECT_EQ(files, 2u);
        std::wstring status = form.StatusText();
        EXPECT_EQ(status.rfind(L"2 of 8 files (40,000 bytes) extracted in ", 0), 0u) << status;
        EXPECT_TRUE(status.ends_with(L"s - stopped")) << status;
        // A run stopped by the user counts as a normal end for this setting: the chosen folder is
        // stored.
        EXPECT_EQ(ReadSetting(L"ExtractDir"), out.wstring() + L"\\");
        EXPECT_TRUE(IsWindowEnabled(form.FileList()));
        EXPECT_FALSE(form.ExtractRunning());
    }
}

TEST_F(Extraction, ClosingTheWindowStopsTheRunThenClosesWithTheSave) {
    ui::FrmMain& form = StartWithEightEntries();
    HWND window = form.Handle();
    form.SetRunObserver([&](std::size_t done) {
        if (done == 1) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            AwaitStop(form);
        }
    });
    form.SelectAllRows();
    Extract(form);
    EXPECT_EQ(testkit::ReadBytes(out_ / L"E1.BIN"), testkit::Pattern(20000, 1));
    EXPECT_FALSE(std::filesystem::exists(out_ / L"E3.BIN"));
    // Extract has returned with the run ended; the messages still waiting are handled here, after
    // which the window must be gone.
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ReadSetting(L"Recent"), archive_.wstring());
    // The window behind form_ no longer exists, so the object is let go here. The reference form
    // must not be used beyond this line.
    form_.reset();
}

TEST_F(Extraction, ExitOrTheSessionsEndStopsTheRunBeforeTheProgramGoes) {
    // The program is gone once these return: the run must have ended by then, between
    // entries, not go on writing (or be cut off in the middle of a file).
    const std::function<void(HWND)> ends[] = {
        [](HWND window) { PostMessageW(window, WM_COMMAND, IDM_EXIT, 0); },
        [](HWND window) { PostMessageW(window, WM_ENDSESSION, TRUE, 0); },
    };
    for (const auto& end : ends) {
        ui::FrmMain& form = StartWithEightEntries();
        HWND window = form.Handle();
        int exits = 0;
        // The hook captures the counter of this pass by reference. It and the observer are cleared
        // at the end of the pass, before the locals they refer to are gone.
        form.SetExitHook([&] { ++exits; });
        auto names = [this] {
            std::vector<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(out_)) {
                found.push_back(entry.path().filename().string());
            }
            return found;
        };
        std::vector<std::string> atTheEnd;
        Probe probe([&] { atTheEnd = names(); });
        form.SetRunObserver([&](std::size_t done) {
            if (done == 1) {
                end(window);
                // Posted behind the ending message to the same thread, so the probe's turn comes
                // after it. The names it collects show what was on disk by then.
                probe.Post();
                AwaitStop(form);
            }
        });
        form.SelectAllRows();
        Extract(form);
        EXPECT_EQ(probe.runs, 1);
        EXPECT_EQ(atTheEnd, std::vector<std::string>{"E1.BIN"});
        // The folder is read again after the run. An equal list shows that no file was added once
        // the program would have been gone.
        EXPECT_EQ(names(), atTheEnd);
        EXPECT_EQ(testkit::ReadBytes(out_ / L"E1.BIN"), testkit::Pattern(20000, 1));
        EXPECT_TRUE(form.StatusText().ends_with(L"s - stopped")) << form.StatusText();
        // Allows none as well as one, so a way of ending that doesn't pass through the exit hook
        // is accepted too.
        EXPECT_LE(exits, 1);
        form.SetExitHook({});
        form.SetRunObserver({});
        std::filesystem::remove_all(out_);
    }
}

TEST_F(Extraction, AnExceptionOnTheWorkerIsAFailedRunNotTheProgramsEnd) {
    ui::FrmMain& form = StartWithEightEntries();
    // The throw happens on the worker, where an exception leaving the thread's function would end
    // the whole process. The run has to catch it and report it to the window.
    form.SetRunObserver([](std::size_t done) {
        if (done == 2) {
            throw std::bad_alloc();
        }
    });
    form.SelectAllRows();
    Extract(form);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, L"Error");
    std::wstring status = form.StatusText();
    EXPECT_EQ(status.rfind(L"2 of 8 files (40,000 bytes) extracted in ", 0), 0u) << status;
    // Two entries were finished when the exception came, so the failure is put down to the third,
    // the next in line.
    EXPECT_TRUE(status.ends_with(L"s - failed at E3.BIN")) << status;
    EXPECT_FALSE(form.ExtractRunning());
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));
}

TEST_F(Extraction, WindowClosedWhileTheBrowserIsOpenStartsNoRun) {
    ui::FrmMain& form = StartWithEightEntries();
    HWND window = form.Handle();
    // SendMessageW returns after the close has been handled, so the window is gone while the
    // browser still has to return. It then answers with a valid folder, which means the run must
    // be held back by the lost window, not by an empty answer.
    prompts_.onBrowse = [window] { SendMessageW(window, WM_CLOSE, 0, 0); };
    form.SelectAllRows();
    Extract(form); // returns, with no run left waiting on a window that is gone
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(form.ExtractRunning());
    EXPECT_TRUE(std::filesystem::is_empty(out_));
    form_.reset();
}

TEST_F(Extraction, EntriesInFoldersGoIntoThemAndSameRunTwinsAreRenamedAndListed) {
    // magic.lgp's same-named entries in folders, and battle.lgp's case twins beside them.
    testkit::LgpWriter w = testkit::MagicLikeArchive();
    archive_ = Scratch() / L"magic.lgp";
    w.Save(archive_);
    ui::FrmMain& form = Start(archive_.wstring());
    EXPECT_EQ(CellText(0, 0), L"bio/wind_1.p");
    EXPECT_EQ(CellText(2, 0), L"ff7/data/battle/magic/summon/ifrit/wind_1.p");
    EXPECT_EQ(CellText(4, 0), L"fire.p");
    std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    SelectRows({0, 1, 2, 3, 4, 5});
    Extract(form);
    EXPECT_TRUE(prompts_.messages.empty());
    // Entries called wind_1.p in different folders don't clash, since each is written below its
    // own folder. They keep their names and no box is shown.
    EXPECT_EQ(testkit::ReadBytes(out / L"bio" / L"wind_1.p"), testkit::Pattern(12, 'c'));
    EXPECT_EQ(testkit::ReadBytes(out / L"ff7/data/battle/magic/summon/ifrit/wind_1.p"),
              testkit::Pattern(11, 'b'));
    EXPECT_EQ(form.StatusText().rfind(L"6 files (75 bytes) extracted in ", 0), 0u);

    archive_ = Scratch() / L"battle.lgp";
    testkit::BattleLikeArchive().Save(archive_);
    form.SetCurrentLGP(archive_.wstring());
    form.ListLGP(archive_.wstring());
    SelectRows({0, 1, 2});
    Extract(form);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    // Windows file names ignore case, so all three names would fall on one file. The first keeps
    // its name, and the later ones get (2) and (3) from a shared count, each in its own spelling.
    EXPECT_NE(
        prompts_.messages[0].text.find(L"RTAA written as RTAA (2).\nrtaa written as rtaa (3)."),
        std::wstring::npos)
        << prompts_.messages[0].text;
    EXPECT_EQ(testkit::ReadBytes(out / L"rtaa"), "first");
    EXPECT_EQ(testkit::ReadBytes(out / L"RTAA (2)"), "second");
    EXPECT_EQ(testkit::ReadBytes(out / L"rtaa (3)"), "third");
    EXPECT_EQ(form.StatusText().rfind(L"3 files (16 bytes) extracted in ", 0), 0u);
}

TEST_F(Extraction, TheRenamedBoxShowsTwentyEntriesThenHowManyMore) {
    testkit::LgpWriter w;
    w.Header(25);
    for (int k = 1; k <= 25; ++k) {
        w.Entry(k, "same.tex", 1000 + 30 * k).Block(1000 + 30 * k, "", "x");
    }
    archive_ = Scratch() / L"same.lgp";
    w.Save(archive_);
    ui::FrmMain& form = Start(archive_.wstring());
    prompts_.browseAnswer = Folder(L"out").wstring();
    std::vector<int> all;
    for (int i = 0; i < 25; ++i) {
        all.push_back(i);
    }
    SelectRows(all);
    Extract(form);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    const std::wstring& text = prompts_.messages[0].text;
    EXPECT_NE(text.find(L"same.tex written as same (2).tex.\n"), std::wstring::npos) << text;
    // Of 25 equal names the first is kept and 24 are renamed, from (2) to (25). Twenty lines reach
    // as far as (21), which leaves (22) to (25) as the "4 more".
    EXPECT_NE(text.find(L"same.tex written as same (21).tex.\nand 4 more"), std::wstring::npos)
        << text;
    EXPECT_EQ(text.find(L"same (22).tex"), std::wstring::npos);
    EXPECT_EQ(testkit::FilesIn(Scratch() / L"out").size(), 25u);
}

TEST_F(Extraction, RowsWithoutALengthAreAReadFailureNotEmptyFiles) {
    // A.TEX has its length; B.TEX's block starts inside the file, which ends before its
    // length field (one that starts beyond the end is corrupt instead).
    testkit::LgpWriter w;
    w.Header(2).Entry(1, "A.TEX", 70).Entry(2, "B.TEX", 90).Block(70, "A.TEX", "aa");
    archive_ = Scratch() / L"broken.lgp";
    w.Save(archive_);
    ui::FrmMain& form = Start(archive_.wstring());
    ASSERT_EQ(prompts_.messages.size(), 1u); // the listing's own error
    std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    SelectRows({0, 1});
    Extract(form);
    ASSERT_EQ(prompts_.messages.size(), 2u);
    // The generic error is expected here, not kCorruptText, which the tests use for an entry whose
    // data ends before its claimed length.
    EXPECT_EQ(prompts_.messages[1].text, GenericErrorText());
    EXPECT_EQ(testkit::ReadBytes(out / L"A.TEX"), "aa");
    EXPECT_FALSE(std::filesystem::exists(out / L"B.TEX"));
    std::wstring status = form.StatusText();
    EXPECT_EQ(status.rfind(L"1 of 2 files (2 bytes) extracted in ", 0), 0u) << status;
    EXPECT_TRUE(status.ends_with(L" - failed at B.TEX")) << status;
}

// Returns the visible dialog on the given thread that is owned by main, or null if there is none.
// The thread is a parameter because the callers include the run's worker, whose own thread has no
// such window.
HWND FindAboutBox(DWORD thread, HWND main) {
    struct Search {
        HWND main;
        HWND found = nullptr;
    } search{main};
    EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            // "#32770" is the window class Windows gives to dialogs. The owner test leaves out
            // dialogs of other windows, and the visibility test one that is created but not yet
            // shown. Longer class names are cut to 15 characters by the buffer and still can't
            // match.
            if (std::wstring(name) == L"#32770" && GetWindow(hwnd, GW_OWNER) == s->main &&
                IsWindowVisible(hwnd)) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(Extraction, AboutBoxOpenedDuringARunDoesNotStallIt) {
    ui::FrmMain& form = StartWithEightEntries();
    HWND window = form.Handle();
    // Taken here, on the window's thread, because the observer that uses it runs on the worker and
    // would get the worker's own id.
    const DWORD thread = GetCurrentThreadId();
    bool aboutOpenAtTheEnd = false;
    form.SetRunObserver([&](std::size_t done) {
        if (done == 1) {
            PostMessageW(window, WM_COMMAND, IDM_ABOUT, 0);
            // Keeps the worker at the first entry until the box is really up, so the other seven
            // are written while the box has its own message loop running.
            for (int i = 0; i < 3000 && !FindAboutBox(thread, window); ++i) {
                Sleep(1);
            }
        }
        if (done == 8) {
            // Every entry written while the box is still up; then the user closes it.
            HWND about = FindAboutBox(thread, window);
            aboutOpenAtTheEnd = about != nullptr;
            PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    });
    form.SelectAllRows();
    Extract(form);
    EXPECT_TRUE(aboutOpenAtTheEnd);
    EXPECT_EQ(form.StatusText().rfind(L"8 files (160,000 bytes) extracted in ", 0), 0u);
    EXPECT_FALSE(FindAboutBox(thread, window));
}

// Quick view copies the entry to C:\Windows\Temp under its own name, outside the scratch folder.
// These tests therefore clear or overwrite that copy beforehand and remove it themselves.
class QuickView : public UiTest {};

TEST_F(QuickView, WritesTheExactBytesAndHandsThemToTheShell) {
    std::string data;
    for (int i = 0; i < 100; ++i) {
        // The values wrap at 256 and include 0 at i = 0, line feed at i = 38 and carriage return
        // at i = 75. A copy that stopped at a zero byte or translated line ends would differ.
        data += static_cast<char>(i * 7);
    }
    testkit::LgpWriter w;
    w.Header(1).Entry(1, "ABC.TEX", 43).Block(43, "ABC.TEX", data);
    std::filesystem::path archive = Scratch() / L"view.lgp";
    w.Save(archive);
    std::filesystem::path copy = L"C:\\Windows\\Temp\\ABC.TEX";
    // The older file is longer than the entry, so the copy must also cut it down to 100 bytes and
    // not just overwrite its beginning.
    testkit::WriteBytes(copy, std::string(3000, 'x'));

    ui::FrmMain& form = Start(archive.wstring());
    std::wstring status = form.StatusText();
    form.RunCommand(IDM_VIEW);

    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(testkit::ReadBytes(copy), data);
    ASSERT_EQ(prompts_.shellOpens.size(), 1u);
    EXPECT_EQ(prompts_.shellOpens[0], copy.wstring());
    EXPECT_EQ(form.StatusText(), status);
    EXPECT_EQ(SelectedRows(), std::vector<int>{0});
    std::filesystem::remove(copy);
}

TEST_F(QuickView, CorruptOrUnreadableEntriesAreReported) {
    testkit::LgpWriter w;
    // BEYOND.TEX claims 500 bytes; the file ends 5 bytes into its data.
    w.Header(1).Entry(1, "BEYOND.TEX", 43).Block(43, "BEYOND.TEX", 500, "short");
    std::filesystem::path archive = Scratch() / L"corrupt.lgp";
    w.Save(archive);
    std::filesystem::path copy = L"C:\\Windows\\Temp\\BEYOND.TEX";
    // A copy left by an earlier run would make the later check for no file fail; removing a file
    // that isn't there is no error.
    std::filesystem::remove(copy);
    ui::FrmMain& form = Start(archive.wstring());

    form.ViewCommand();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, kCorruptText);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(prompts_.shellOpens.empty());

    // The archive gone since the listing: the generic error.
    std::filesystem::remove(archive);
    form.ViewCommand();
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[1].text, GenericErrorText());
    EXPECT_TRUE(prompts_.shellOpens.empty());
}

TEST_F(QuickView, ProgramsAndScriptsAskFirstAndNoWritesNothing) {
    struct Case {
        const char* name;
        bool asks;
    };
    // The last extension decides, whatever its case: setup.Exe asks, BAT.TXT doesn't. RUN.BAT.
    // asks too, because Windows drops a trailing dot from a file name and would still treat the
    // file as a batch file.
    const Case cases[] = {
        {"RUN.BAT", true},   {"setup.Exe", true}, {"RUN.BAT.", true}, {"app.appref-ms", true},
        {"TOOL.JS", true},   {"FIX.REG", true},   {"HELP.HLP", true}, {"guide.chm", true},
        {"SETUP.INF", true}, {"ABC.TEX", false},  {"README", false},  {"BAT.TXT", false},
    };
    for (const Case& c : cases) {
        testkit::LgpWriter w;
        w.Header(1).Entry(1, c.name, 43).Block(43, c.name, "abc");
        std::filesystem::path archive = Scratch() / L"one.lgp";
        w.Save(archive);
        std::wstring name = std::filesystem::path(c.name).wstring();
        std::filesystem::path copy = std::wstring(L"C:\\Windows\\Temp\\") + name;
        std::filesystem::remove(copy);
        // prompts_ lives through all passes, so its records are emptied to let the counts below
        // speak for this case alone.
        prompts_.messages.clear();
        prompts_.shellOpens.clear();
        ui::FrmMain& form = Start(archive.wstring());

        prompts_.questionAnswer = IDNO;
        form.ViewCommand();
        if (c.asks) {
            ASSERT_EQ(prompts_.messages.size(), 1u) << c.name;
            EXPECT_EQ(prompts_.messages[0].text,
                      name + L" is a program. Running a program from an archive can harm your "
                             L"computer. Run it?");
            // The second button, No, is the default, so pressing Enter without reading doesn't
            // start the program.
            EXPECT_EQ(prompts_.messages[0].type,
                      static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
            EXPECT_TRUE(prompts_.shellOpens.empty()) << c.name;
            EXPECT_FALSE(std::filesystem::exists(copy)) << c.name;
            prompts_.questionAnswer = IDYES;
            form.ViewCommand();
            // The question comes back on the second view: neither the earlier No nor anything else
            // about the entry is remembered.
            EXPECT_EQ(prompts_.messages.size(), 2u) << c.name;
        } else {
            EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        }
        // One open is expected on both paths: after the Yes for names that ask, and from the first
        // view for names that don't.
        EXPECT_EQ(prompts_.shellOpens.size(), 1u) << c.name;
        std::filesystem::remove(copy);
    }
}

TEST_F(QuickView, NoAssociationOffersOpenWithAndOtherFailuresSayWhy) {
    testkit::LgpWriter w;
    w.Header(1).Entry(1, "ABC.TEX", 43).Block(43, "ABC.TEX", "abc");
    std::filesystem::path archive = Scratch() / L"view.lgp";
    w.Save(archive);
    std::wstring copy = L"C:\\Windows\\Temp\\ABC.TEX";
    ui::FrmMain& form = Start(archive.wstring());

    prompts_.shellAnswer = {ShellResult::Outcome::NoAssociation, ERROR_NO_ASSOCIATION};
    form.ViewCommand();
    EXPECT_EQ(prompts_.openWiths, std::vector<std::wstring>{copy});
    EXPECT_TRUE(prompts_.messages.empty());

    // No "Open with" either, or another failure: a message with the system's reason.
    prompts_.openWithAnswer = false;
    form.ViewCommand();
    prompts_.shellAnswer = {ShellResult::Outcome::Failed, ERROR_ACCESS_DENIED};
    form.ViewCommand();
    // The first two views met a missing association and each offered "Open with". The third failed
    // for another reason and went straight to the message, so the count stays at 2.
    EXPECT_EQ(prompts_.openWiths.size(), 2u);
    ASSERT_EQ(prompts_.messages.size(), 2u);
    for (const auto& message : prompts_.messages) {
        EXPECT_EQ(message.text.rfind(L"ABC.TEX could not be opened.\r\n\r\n", 0), 0u)
            << message.text;
        // The lead is 32 characters long, so more than 35 means that a reason of at least four
        // characters follows it.
        EXPECT_GT(message.text.size(), 35u) << message.text;
    }
    // The two system errors differ, so equal texts would mean that the reason isn't taken from the
    // error at hand.
    EXPECT_NE(prompts_.messages[0].text, prompts_.messages[1].text);
    std::filesystem::remove(copy);
}

TEST(ShellOpen, FileOfNoKnownTypeReportsNoAssociation) {
    // The real shell: under Wine a missing association comes back as error 193 with
    // SE_ERR_NOASSOC, on Windows as ERROR_NO_ASSOCIATION; both mean "Open with".
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // The extension is made up so that no program is registered for it, and the space in the name
    // checks that the path reaches the shell in one piece.
    std::filesystem::path file = std::filesystem::path(temp) / L"tesserine view.qzxtex";
    testkit::WriteBytes(file, "abc");
    // BasicPrompts calls the real shell, unlike the fake prompts of the other tests, so this
    // result depends on the system it runs on.
    BasicPrompts shell;
    ShellResult result = shell.ShellOpen(nullptr, file.wstring());
    EXPECT_EQ(result.outcome, ShellResult::Outcome::NoAssociation) << result.error;
    std::filesystem::remove(file);
}

TEST_F(QuickView, NothingListedDoesNothing) {
    ui::FrmMain& form = Start();
    form.ViewCommand();
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_TRUE(prompts_.shellOpens.empty());
}

} // namespace
} // namespace tesserine::uitest
