#include "import/pupils/PupilImport.h"

#include "core/AppContext.h"
#include "core/audit/ExportLog.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "core/ui/UserInterface.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/InterimPupils.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::imports::pupils {

std::unique_ptr<Importer> makePupilReader(core::AppContext &ctx, ui::UserInterface &ui, const PupilImportRun &run,
                                          const ValidatePupils &validate) {
    if (!run.source || run.source->kind != csvPupilSource().kind) return nullptr;
    CsvPupilReading r;
    r.interimCsv = &ctx.dmImport.taInterimCSV;
    r.interim = &ctx.dmImport.taInterim;
    r.schoolNumber = ctx.installation.SchoolNumber;
    r.schoolType = ctx.installation.SchoolType;
    r.currentYear = ctx.years.CurrentYear;
    r.virtualSchool = ctx.settings.IsVirtualSchool;
    r.auditMethodId = core::auditMethodId(ctx.audit, run.source->auditMethod);
    r.ncYears = &ctx.lookups.NcYears;
    r.ncYearComboItems = &ctx.lookups.NcYearComboItems;
    r.findPrevious = [&ctx](const core::TLogImportRecord &record) { return core::FindPreviousImport(ctx, record); };
    r.userName = [&ctx](int userId) { return core::listedName(ctx.audit.UserNameList, userId); };
    r.validateCsv = [&ctx, validate] {
        if (!validate) return true;
        validation::TableDataSet data(ctx.dmImport.taInterimCSV);
        return validate(data, "PreInterimData");
    };
    r.today = run.today;
    return std::make_unique<CsvPupilImporter>(ui, std::move(r), run.mode);
}

bool prepareInterim(core::AppContext &ctx, ui::UserInterface &ui) {
    core::TableComponent &interim = ctx.dmImport.taInterim;
    interim.setExclusive(true);
    if (!interim.isOpen()) interim.open();
    return zapInterim(interim, ui);
}

bool finishInterimLoad(core::AppContext &ctx, ui::UserInterface &ui, PupilImportRun &run,
                       const ValidatePupils &validate) {
    core::TableComponent &interim = ctx.dmImport.taInterim;
    InterimFacts facts;
    facts.effectiveYear = ctx.years.CurrentYearNum;
    facts.previousYear = ctx.years.PreviousYear;
    facts.today = run.today;
    facts.ncYears = &ctx.lookups.NcYears;
    facts.ncYearComboItems = &ctx.lookups.NcYearComboItems;
    facts.sourceTag = std::string(run.source->tag);
    if (!filterInterimPupils(interim, ui, facts, run.ncYearXUsed)) return false;
    ctx.settings.NcYearXUsed = run.ncYearXUsed;
    // The validation names the source in its captions.
    ctx.importSource.PupilImportSourceText = std::string(run.source->text);
    if (!validate) return true;
    validation::TableDataSet data(interim);
    return validate(data, "InterimData");
}

}  // namespace tarlo::imports::pupils
