// Plans for pack's layout, the archives written exactly as planned, and damaged
// copies of those for the checks of a written archive.
#pragma once

#include "archive/Layout.h"
#include "archive/PackPlan.h"

#include "LgpWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace tesserine::archive::testplan {

// A plan of entries at "folder/name" paths (no folder without a "/"), 3000, 3010, ... bytes
// long, not yet laid out.
inline packplan::Plan Planned(std::initializer_list<const char*> paths) {
    packplan::Plan plan;
    for (const std::string text : paths) {
        packplan::Item item;
        const auto slash = text.find('/');
        item.name = slash == text.npos ? text : text.substr(slash + 1);
        item.folder = slash == text.npos ? std::string() : text.substr(0, slash);
        item.relative = text;
        item.slot = layout::LookupSlot(item.name);
        item.size = 3000 + std::int64_t(plan.items.size()) * 10;
        plan.items.push_back(item);
    }
    return plan;
}

// The bytes of the archive `plan` lays out, each entry's data all 'd'.
inline std::string WrittenAsPlanned(const packplan::Plan& plan) {
    std::string bytes = plan.head;
    for (const auto& item : plan.items) {
        std::string header(layout::kBlockHeaderSize, '\0');
        item.name.copy(header.data(), item.name.size());
        for (int b = 0; b < 4; ++b) {
            header[layout::kNameSize + b] = static_cast<char>(item.size >> (8 * b));
        }
        bytes += header + std::string(static_cast<std::size_t>(item.size), 'd');
    }
    return bytes + std::string(layout::kTerminator);
}

struct Damage {
    const char* what;
    std::size_t at; // the byte changed; npos: the file cut by one byte
};

// Each damaged copy of `good`, written to `dir`, fails `passes`.
inline void ExpectEachDamageFails(const std::filesystem::path& dir, const std::string& good,
                                  std::initializer_list<Damage> damages,
                                  const std::function<bool(const std::filesystem::path&)>& passes) {
    for (const Damage& d : damages) {
        std::string bad = good;
        if (d.at == std::string::npos) {
            bad.pop_back();
        } else {
            bad[d.at] = static_cast<char>(bad[d.at] ^ 0x5a);
        }
        testkit::WriteBytes(dir / "bad.lgp", bad);
        EXPECT_FALSE(passes(dir / "bad.lgp")) << d.what;
    }
}

} // namespace tesserine::archive::testplan
