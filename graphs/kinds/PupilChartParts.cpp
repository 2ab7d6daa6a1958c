/*
 * Gathers what the level graphs and the percentile chart read into one source structure each, so
 * that the drawing code need not know the program's modules. Lists, years and targets go in at
 * once, but year tables and basis need are reached through callbacks that look at the program's
 * state whenever they are called. The callbacks capture references to the objects behind `parts`,
 * not `parts` itself, so those objects must outlive the sources.
 */
#include "graphs/kinds/PupilChartParts.h"

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/analysis/AnalysisServices.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmPupilData.h"

namespace tarlo::graphs {

namespace {

// An open, filled table can still stand on no record, shown by a recno of 0; PUPIL_ID is not read
// from it then.
bool onRecord(const dbf::Cursor &c) { return c.isOpen() && !c.isEmpty() && c.recno() != 0; }

}  // namespace

LevelGraphSources levelGraphSources(const PupilChartParts &parts, std::function<std::string()> basisChoice) {
    const core::LookupLists &lookups = parts.lookups;
    LevelGraphSources s{parts.years, parts.targets, lookups.Levels, lookups.Subjects, lookups.NcYears};
    // SubjectNames holds each row's SUBJ_NAME, the code the chart routines look groups up by.
    for (std::size_t i = 0; i < lookups.SubjectNames.size(); ++i)
        s.subjectRows.push_back({lookups.SubjectNames[i], i < lookups.SubjectAbbreviations.size()
                                                              ? lookups.SubjectAbbreviations[i]
                                                              : std::string()});
    // Stops at the shorter of the two, so a short colour list leaves the remaining bars their
    // default colour.
    for (std::size_t i = 0; i < s.aspectBarColours.size() && i < lookups.AspectBarColours.size(); ++i)
        s.aspectBarColours[i] = visibleOnWhite(lookups.AspectBarColours[i]);
    // Slot 0 is taMinus0 and higher slots are earlier years. With a HistoryYearCount of 2, slot 3
    // gives null even if its table is open.
    s.yearTable = [&years = parts.years, &pupilData = parts.pupilData](int slot) -> dbf::Cursor * {
        if (slot < 0 || slot >= core::kSlotCount || slot > years.HistoryYearCount) return nullptr;
        core::TableComponent &t = pupilData.taMinus(slot);
        return t.isOpen() ? &t : nullptr;
    };
    s.fittedPercentiles = &parts.comparative.taPercentilesFitted;
    s.averages = &parts.comparative.taAverages;
    s.basisNeedKeyFor = [&analysis = parts.analysis, basisChoice = std::move(basisChoice)](const dbf::Cursor &pupil) {
        return core::SetBasisNeed(analysis, basisChoice ? basisChoice() : std::string("Ignore"), pupil);
    };
    return s;
}

PercentileSources percentileSources(const PupilChartParts &parts, std::function<std::string()> basisChoice,
                                    EarlierYearPupil earlier) {
    PercentileSources s{parts.years,
                        parts.targets,
                        parts.lookups.Levels,
                        parts.lookups.Subjects,
                        parts.comparative.taPercentiles,
                        parts.comparative.taPercentilesFitted,
                        {},
                        {}};
    s.yearTable = [&years = parts.years, &pupilData = parts.pupilData, earlier](int slot) -> dbf::Cursor * {
        if (slot < 0 || slot >= core::kSlotCount || slot > years.HistoryYearCount) return nullptr;
        core::TableComponent &t = pupilData.taMinus(slot);
        if (!t.isOpen()) return nullptr;
        // Slot 0 is the pupil's own table and is not sought. An earlier table is repositioned
        // here, and a pupil missing from it gives null, so another pupil's record is not read for
        // that year.
        if (slot > 0 && earlier == EarlierYearPupil::Sought) {
            core::TableComponent &m = pupilData.taMinus0;
            if (!onRecord(m)) return nullptr;
            // The seek works on the current order, so PUPIL_ID must be in force first; it is set
            // just when another order is active.
            if (t.order() != "PUPIL_ID") t.setOrder("PUPIL_ID");
            if (!t.seek(core::pupilKey(m.field("PUPIL_ID").asNumber()))) return nullptr;
        }
        return &t;
    };
    s.basisNeedKeyFor = [&analysis = parts.analysis, basisChoice = std::move(basisChoice)](const dbf::Cursor &pupil) {
        return core::SetBasisNeed(analysis, basisChoice(), pupil);
    };
    return s;
}

}  // namespace tarlo::graphs
