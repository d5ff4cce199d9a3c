// Pieces shared by the CLI's suites, one suite per command: a work folder holding an
// archive, the example's data, the form of a closing line, a small game-like archive.
#pragma once

#include "CliRunner.h"
#include "GameArchive.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tesserine::testkit {

// `head`, then seconds in their shortest form (12, 0.5, 1.25), then "s" and a line feed.
inline bool IsClosingLine(const std::string& out, const std::string& head) {
    if (out.rfind(head, 0) != 0 || out.size() < head.size() + 3 ||
        out.compare(out.size() - 2, 2, "s\n") != 0) {
        return false;
    }
    const std::string seconds = out.substr(head.size(), out.size() - head.size() - 2);
    const auto point = seconds.find('.');
    const std::string whole = seconds.substr(0, point);
    const std::string fraction = point == seconds.npos ? "" : seconds.substr(point + 1);
    auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == t.npos; };
    return !whole.empty() && digits(whole) && digits(fraction) && fraction.size() <= 2 &&
           (point == seconds.npos || (!fraction.empty() && fraction.back() != '0'));
}

inline const std::string kB = Pattern(10, 'b');
inline const std::string kA = Pattern(5000, 'a');

// A work folder holding the archive and an empty output folder "out".
struct Work {
    TempFolder dir;
    std::filesystem::path archive = dir / "three.lgp";
    std::filesystem::path out = dir / "out";
    explicit Work(const LgpWriter& w, std::u8string_view leaf = u8"") : dir(leaf) {
        w.Save(archive);
        std::filesystem::create_directory(out);
    }
    std::string Archive() const { return U8(archive); }
    std::string Out() const { return U8(out); }
};

inline GameArchive Sample() {
    return BuildGameArchive(
        {{"aa.tex", "", "hello"}, {"ab.p", "", "world!"}, {"wind_1.p", "", "A"}});
}

} // namespace tesserine::testkit
