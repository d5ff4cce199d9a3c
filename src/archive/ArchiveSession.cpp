#include "archive/ArchiveSession.h"

namespace tesserine::archive {

std::string ContainedText(std::size_t count) {
    return std::to_string(count) + " files are contained in ";
}

Status ArchiveSession::Open(const Path& archive, bool salvage) {
    path_ = archive;
    // Before the read: a change while it reads shows as a change afterwards.
    identity_ = IdentityOf(archive);
    ListResult listed = salvage ? ListSalvage(archive) : ListSorted(archive);
    rows_ = std::make_shared<std::vector<LGPEntry>>(std::move(listed.entries));
    declared_ = listed.declared;
    return listed.status;
}

void ArchiveSession::Adopt(const Path& archive, std::vector<LGPEntry> table) {
    path_ = archive;
    identity_ = IdentityOf(archive);
    SortRowsByName(table);
    rows_ = std::make_shared<std::vector<LGPEntry>>(std::move(table));
    declared_ = rows_->size();
}

void ArchiveSession::ClearRows() {
    identity_.reset();
    rows_ = std::make_shared<std::vector<LGPEntry>>();
    declared_ = 0;
}

bool ArchiveSession::ChangedSinceListed() const {
    const std::optional<FileIdentity> now = IdentityOf(path_);
    return now && now != identity_;
}

std::vector<LGPEntry>& ArchiveSession::OwnRows() {
    // Only this thread makes new holders of the rows, so a count of one stays one.
    if (rows_.use_count() > 1) {
        rows_ = std::make_shared<std::vector<LGPEntry>>(*rows_);
    }
    return *rows_;
}

namespace {

std::vector<LGPEntry> Selected(const std::vector<LGPEntry>& all,
                               const std::vector<std::size_t>& selected) {
    std::vector<LGPEntry> rows;
    rows.reserve(selected.size());
    for (std::size_t index : selected) {
        if (index < all.size()) {
            rows.push_back(all[index]);
        }
    }
    return rows;
}

} // namespace

ExtractPlan ArchiveSession::Plan(std::vector<std::size_t> selected,
                                 const OutputFolder& folder) const {
    // Every row in order, as an extraction of the whole archive asks, needs no list.
    bool all = selected.size() == rows_->size();
    for (std::size_t i = 0; all && i < selected.size(); ++i) {
        all = selected[i] == i;
    }
    std::shared_ptr<std::vector<std::uint32_t>> picked;
    if (!all) {
        picked = std::make_shared<std::vector<std::uint32_t>>();
        picked->reserve(selected.size());
        for (std::size_t index : selected) {
            if (index < rows_->size()) {
                picked->push_back(static_cast<std::uint32_t>(index));
            }
        }
    }
    selected = std::vector<std::size_t>(); // its memory too
    return PlanSharedRows(PlanRows(rows_, std::move(picked)), UsesWindowsRules(folder));
}

ExtractPlan ArchiveSession::PlanForShell(const std::vector<std::size_t>& selected) const {
    return PlanExtraction(Selected(*rows_, selected), true);
}

std::function<EntryStream(const LGPEntry&)> ArchiveSession::Streams() const {
    return [path = path_, identity = identity_](const LGPEntry& row) {
        return EntryStream(path, row, identity);
    };
}

ConversionPlan ArchiveSession::PlanPng(const std::vector<std::size_t>& selected,
                                       const OutputFolder& folder, bool allPalettes) const {
    return PlanPngExtraction(path_, Selected(*rows_, selected), UsesWindowsRules(folder),
                             allPalettes);
}

ExtractRunResult ArchiveSession::Run(const ExtractPlan& plan, OutputFolder& folder,
                                     const ExtractCallbacks& callbacks) const {
    return ExtractRun(path_, plan, folder, callbacks);
}

Status ArchiveSession::View(std::size_t index, const Path& folder,
                            const std::function<void(const Path&)>& launch) const {
    if (index >= rows_->size()) {
        return Status::ReadFailed;
    }
    return ViewEntry(path_, (*rows_)[index], folder, launch);
}

} // namespace tesserine::archive
