// libFuzzer target: arbitrary bytes as an archive, listed, sorted and extracted into a scratch
// folder, as they are and with textures as PNG; anything that appears beside that folder, or
// that is no file written for one of the rows, stops the run. The same bytes are verified and
// compared with themselves, and decoded as a texture of their own.
#include "archive/Archive.h"
#include "archive/Compare.h"
#include "archive/Verify.h"
#include "formats/Content.h"
#include "formats/Png.h"
#include "platform/File.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tesserine::archive;

namespace {

// base/in.lgp is the archive, base/out the folder everything is extracted into.
struct Scratch {
    fs::path base, input, out;
    Scratch() {
        std::error_code ec;
        fs::path root =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        base = root / ("tesserine-fuzz-" + std::to_string(::getpid()));
        input = base / "in.lgp";
        out = base / "out";
        fs::remove_all(base, ec);
        fs::create_directories(out);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

[[noreturn]] void Stop(const std::string& what) {
    std::fprintf(stderr, "lgp_fuzz: %s\n", what.c_str());
    std::abort();
}

// Everything in the output folder is a file the plan named or a folder on the way to one,
// or the view's copy of the first row.
void CheckFolders(const Scratch& s, const std::vector<const ExtractPlan*>& plans,
                  const std::vector<LGPEntry>& rows) {
    std::set<fs::path> beside;
    for (const auto& e : fs::directory_iterator(s.base)) {
        beside.insert(e.path().filename());
    }
    if (beside != std::set<fs::path>{"in.lgp", "out"}) {
        Stop("something was written beside the output folder");
    }
    std::set<fs::path> files, folders;
    for (const ExtractPlan* plan : plans) {
        for (const auto& output : plan->outputs) {
            if (output.empty()) {
                continue;
            }
            const fs::path relative = PathFromCp1252(output);
            files.insert(relative);
            for (fs::path p = relative.parent_path(); !p.empty(); p = p.parent_path()) {
                folders.insert(p);
            }
        }
    }
    if (!rows.empty()) {
        files.insert(PathFromCp1252(rows.front().Name));
    }
    for (auto it = fs::recursive_directory_iterator(s.out);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), s.out);
        const bool known = it->is_symlink() ? false
                           : it->is_directory()
                               ? folders.count(relative) != 0
                               : it->is_regular_file() && files.count(relative) != 0;
        if (!known) {
            Stop("unexpected item in the output folder: " + it->path().string());
        }
    }
}

// Under either rule set, every planned path stays below the output folder.
void CheckPlans(const std::vector<LGPEntry>& rows) {
    for (bool windowsRules : {false, true}) {
        for (const auto& output : PlanExtraction(rows, windowsRules).outputs) {
            std::size_t from = 0;
            while (!output.empty()) {
                const std::size_t slash = output.find('/', from);
                const std::string part = output.substr(from, slash - from);
                if (part.empty() || part == "." || part == ".." ||
                    part.find_first_of("\\:") != part.npos) {
                    Stop("a planned path leaves the folder: " + output);
                }
                if (slash == output.npos) {
                    break;
                }
                from = slash + 1;
            }
        }
    }
}

// The bytes as a texture: a decode succeeds exactly where the check finds nothing, gives a
// picture of the header's size, and every picture makes a PNG.
void CheckTexture(const std::uint8_t* data, std::size_t size) {
    const tesserine::formats::Bytes bytes(data, size);
    const std::string problem = tesserine::formats::CheckTexture(bytes);
    const auto probe = tesserine::formats::ProbeTexture(bytes);
    (void)tesserine::formats::Describe(tesserine::formats::KindOf(bytes));
    const std::uint32_t pictures = probe.ok ? tesserine::formats::PictureCount(probe.info) : 1;
    for (std::uint32_t k = 0; k < pictures && k < 4; ++k) {
        const auto decoded = tesserine::formats::DecodeTexture(bytes, k);
        if (decoded.ok != problem.empty()) {
            Stop("the check and the decode disagree: " + problem + " / " + decoded.reason);
        }
        if (!decoded.ok) {
            break;
        }
        if (decoded.image.rgba.size() != std::size_t(probe.info.width) * probe.info.height * 4) {
            Stop("a picture of another size than its header's");
        }
        if (!tesserine::formats::WritePng(decoded.image,
                                          [](const void*, std::size_t) { return true; })) {
            Stop("a decoded picture makes no PNG");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    if (!tesserine::WriteWholeFile(scratch.input, data, size)) {
        Stop("cannot write the input");
    }

    ListResult listed = ListArchive(scratch.input);
    // Whatever keeps the listing from reading the archive is an error of the report, and the
    // report names entries as the listing shows them.
    const VerifyResult report = VerifyArchive(scratch.input);
    if (listed.status != Status::Ok && report.errors == 0) {
        Stop("the listing failed and verify found no error");
    }
    for (const auto& f : report.findings) {
        if (listed.status == Status::Ok && f.index >= 0 &&
            f.entry != ShownName(listed.entries.at(static_cast<std::size_t>(f.index)))) {
            Stop("verify names an entry otherwise than the listing: " + f.entry);
        }
    }
    // Compared with itself, only data that cannot be read may differ.
    for (const auto& d : CompareArchives(scratch.input, scratch.input).entries) {
        if (listed.status == Status::Ok && d.change != Change::Unchanged && !d.unreadable) {
            Stop("an archive listed whole differs from itself: " + d.newName);
        }
    }
    SortRowsByName(listed.entries);
    // A failed listing still leaves the rows it read, and those can be extracted too.
    tesserine::OutputFolder out(scratch.out);
    const ExtractPlan plan = PlanExtraction(listed.entries, UsesWindowsRules(out));
    ExtractRun(scratch.input, plan, out);
    if (!listed.entries.empty()) {
        ViewEntry(scratch.input, listed.entries.front(), scratch.out, [](const fs::path&) {});
    }
    const ConversionPlan png =
        PlanPngExtraction(scratch.input, listed.entries, UsesWindowsRules(out), true);
    ExtractRun(scratch.input, png.plan, out);
    CheckFolders(scratch, {&plan, &png.plan}, listed.entries);
    CheckTexture(data, size);
    CheckPlans(listed.entries);

    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratch.out)) {
        fs::remove_all(e.path(), ec);
    }
    return 0;
}
