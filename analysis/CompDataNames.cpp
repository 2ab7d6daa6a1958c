#include "analysis/CompDataNames.h"

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CalculatedFields.h"
#include "core/modules/TableComponent.h"

namespace tarlo::analysis {

namespace CompData = fields::CompData;

CompDataNames::CompDataNames(CompDataNameSource source)
    : year_(source.currentYear), surnameOnly_(source.surnameOnly) {}

CompDataNames::~CompDataNames() {
    if (!moved_) return;
    try {
        if (keptRecord_ != 0) year_->goTo(keptRecord_);
        year_->setSequential(false);
        // Off no record before: the first, with the tables that follow it.
        if (keptRecord_ == 0) year_->first();
    } catch (const dbf::DbfError &) {
        // The table was closed meanwhile: whoever opens it again positions it.
    }
}

std::string CompDataNames::wholeName(std::uint32_t recno) {
    // Only a table at rest is moved: an edit in progress is never posted or cancelled for a name.
    if (!year_ || !year_->isOpen() || year_->state() != dbf::CursorState::Browse) return {};
    try {
        if (recno > year_->recordCount()) return {};
        if (!moved_) {
            keptRecord_ = year_->recno();
            year_->setSequential(true);
            moved_ = true;
        }
        year_->goTo(recno);
        // Not the calculated field, which is cut to the width a grid shows.
        return core::trimmed(core::pupilFullName(*year_, surnameOnly_));
    } catch (const dbf::DbfError &) {
        return {};
    }
}

std::string CompDataNames::of(const dbf::Cursor &compData) {
    return of(core::trimmedText(compData, CompData::FULLNAME.name), core::numberField(compData, CompData::RECNO.name));
}

std::string CompDataNames::of(std::string_view fullName, double number) {
    std::string name = core::trimmed(fullName);
    if (number < 1) return name;
    const auto recno = static_cast<std::uint32_t>(number);
    auto at = read_.find(recno);
    if (at == read_.end()) {
        Whole w;
        w.name = wholeName(recno);
        if (!w.name.empty()) w.cut = core::trimmed(core::cutCharacters(w.name, std::size_t(CompData::FULLNAME.characters)));
        at = read_.emplace(recno, std::move(w)).first;
    }
    const Whole &whole = at->second;
    // Nothing read, or another pupil's record by now (the table was packed since the analysis).
    if (whole.name.empty() || whole.cut != name) return name;
    return whole.name;
}

}  // namespace tarlo::analysis
