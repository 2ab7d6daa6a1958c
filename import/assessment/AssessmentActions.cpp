#include "import/assessment/AssessmentActions.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "core/base/DayNumber.h"
#include "core/dbf/DbfError.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "import/assessment/Am7ImportWizard.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/ExcelImportWizard.h"
#include "import/assessment/BareOnlineImport.h"
#include "import/assessment/CtfAssessmentImport.h"
#include "import/assessment/BSquaredImport.h"
#include "import/assessment/ExternalSources.h"
#include "import/assessment/PivatsImport.h"
#include "import/assessment/TfmExternalDataFieldsDialog.h"
#include "import/assessment/TfmExternalDataSourceDialog.h"
#include "import/assessment/TfmAM7Import.h"
#include "import/assessment/TfmHDU_ExcelImport.h"
#include "import/assessment/TfmMatchPupilToScoresReport.h"
#include "import/assessment/TfmModifySelectYears.h"
#include "import/assessment/TfmPivatsDialog.h"
#include "import/assessment/TfmSelectYears.h"
#include "import/common/ImportFile.h"
#include "platform/qt/QtText.h"
#include "reports/defs/TfmImportPreviewReport.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"
#include "validation/ImportPreviewCells.h"
#include "validation/ValidationContext.h"
#include "validation/UpnMatching.h"
#include "validation/Validate.h"
#include "validation/ValidationDataSet.h"
#include "validation/ValidationWindows.h"

namespace tarlo::imports::assessment {

namespace {

constexpr const char *kCannotOpen =
    "Cannot open required tables in exclusive mode - import of data aborted. Please ensure no other users are "
    "running TARLO.";

// The six preview members over their staging tables as the import leaves them (order NAME). The
// import hands the kind of data it lists; PIVATS hands the variant of its file.
void registerPreviewReports(reports::ReportDispatcher &reports, core::AppContext &ctx, ui::UserInterface &ui,
                            std::function<QWidget *()> parent) {
    for (const reports::ImportPreviewMember &m : reports::importPreviewMembers())
        reports.registerForm<reports::ImportPreviewRequest>(
            m.formClass, [&ctx, &ui, parent, member = &m](const reports::ImportPreviewRequest &r) {
                core::TableComponent &staging = ctx.dmImport.component(member->staging);
                const std::string &handed = r.group.filterText;
                const bool pivats = std::string_view(member->formClass) == "TfmPivatsReport";
                reports::ImportPreviewReportRequest request = validation::importPreviewRequest(
                    validation::importPreviewParts(ctx), member->formClass, r.mode.empty() ? "DataReport" : r.mode,
                    pivats ? handed : std::string(), pivats ? std::string() : handed);
                core::OpenedTable open(staging);
                validation::setImportPreviewRules(request, ctx.lookups, staging);
                const std::uint32_t at = staging.isEmpty() ? 0 : staging.recno();
                auto definition = std::make_shared<reports::TfmImportPreviewReport>(request, staging);
                if (at) staging.goTo(at);
                return reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                    definition);
            });
}

// The matching report over the staging table of the file it names, in the matching's order.
void registerMatchReport(reports::ReportDispatcher &reports, core::AppContext &ctx, ui::UserInterface &ui,
                         std::function<QWidget *()> parent) {
    reports.registerForm<reports::ImportPreviewRequest>(
        "TfmMatchPupilToScoresReport", [&ctx, &ui, parent](const reports::ImportPreviewRequest &r) {
            MatchScoresReportRequest request;
            request.source = r.formParameter.empty() ? r.parameter : r.formParameter;
            request.fullSystemTitle = ctx.years.fullSystemTitle();
            request.supportHelpLine = ctx.settings.SupportHelpLine;
            request.supportHelpTech = ctx.settings.SupportHelpTech;
            request.supportHelpOper = ctx.settings.SupportHelpOper;
            request.footer = reports::footerContextFrom(ctx.user, ctx.installation, ctx.years);
            const MatchScoresSource source = matchScoresSource(request.source);
            core::OpenedTable staging(ctx.dmImport.component(source.staging));
            const std::uint32_t at = staging->isEmpty() ? 0 : staging->recno();
            const std::string order = staging->order();
            staging->setOrder("STATUS_NAM");
            const std::vector<MatchedScoreRecord> records = readMatchedScores(*staging, source);
            staging->setOrder(order);
            if (at) staging->goTo(at);
            return reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                std::make_shared<TfmMatchPupilToScoresReport>(request, records));
        });
}

}  // namespace

std::function<bool(const std::string &source)> sourceAspectsChoice(core::AppContext &ctx, ui::UserInterface &ui,
                                                                   std::function<QWidget *()> parent) {
    return [&ctx, &ui, parent](const std::string &source) {
        return showSourceAspectsDialog(externalSourceParts(ctx), ctx.dmSettings.taExternalData, source, ui,
                                       parent ? parent() : nullptr);
    };
}

namespace {

AssessmentServices standardServices(core::AppContext &ctx, ui::UserInterface &ui, const AssessmentWindows &w) {
    AssessmentServices s;
    validation::ValidationWindows *v = w.validation;
    s.validate = [v](core::TableComponent &staging, std::string_view mode, const core::ImportRun &run) {
        validation::ValidationServices services = v->services(&run);
        validation::TableDataSet data(staging);
        return validation::ValidatePupilData(services, data, mode);
    };
    s.match = [&ctx, &ui, v](core::TableComponent &staging, std::string_view system, std::string_view file,
                             validation::RecordMarks &marks) {
        return validation::MatchPupilsToScores(ctx.dmPupilData, ui, *v, staging, system, file, marks);
    };
    s.preview = importPreview(w.reports);
    s.confirmOverwrite = qtConfirmOverwrite({ctx.dmAudit, ctx.user, ctx.computer, ctx.audit, ctx.years},
                                            ctx.installation, ctx.folders, ui, w.parent);
    s.bulk = core::standardBulkWriteSteps(core::liveFileParts(ctx), ui, {});
    s.editCapture = w.editCapture;
    s.importLimitMb = readImportFileLimitMb(ctx.folders.AppDirectory);
    return s;
}

// The source dialog, unless the source is already the definitive one or this is an LA
// installation; false when the user cancelled or the settings could not be opened.
bool sourceChosen(core::AppContext &ctx, ui::UserInterface &ui, const std::string &source, QWidget *parent) {
    if (ctx.installation.LaModule || ctx.settings.DefinitiveSourceName == source) return true;
    const ExternalSourceParts parts = externalSourceParts(ctx);
    return chooseSource(parts, ui, source, [&](ExternalDataSourceDialog &d, core::TableComponent &site) {
        TfmExternalDataSourceDialog dialog(
            d, [&parts, &d, &site] { d.btNextClick(parts, site); }, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

void importPivats(core::AppContext &ctx, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    if (!sourceChosen(ctx, ui, "PIVATS", parent)) return;
    core::ImportRun chosen;
    if (!showSelectYears(ctx.years, chosen, "PIVATS", ui, parent)) return;
    PivatsServices p;
    p.chooseSubjects = [&ctx, &ui, parent](const std::string &variant) {
        const ExternalSourceParts parts = externalSourceParts(ctx);
        return chooseSubjects(parts, ui, variant, [&](ExternalDataFieldsDialog &d, core::TableComponent &external) {
            TfmExternalDataFieldsDialog dialog(
                d, ui, [&] { return showPivatsDialog(parts, external, ui, parent); }, parent);
            return dialog.exec() == QDialog::Accepted;
        });
    };
    PivatsImporter importer({ctx.dmImport, ctx.lookups, ctx.years, ctx.audit}, ui, p);
    ImportAssessmentData(assessmentParts(ctx), ui, importer, chosen, standardServices(ctx, ui, w));
}

// The one-off question of an import beside a definitive source: true when no source is
// definitive or the user answers Yes. `what` ends the question.
bool oneOffImportAllowed(core::AppContext &ctx, ui::UserInterface &ui, const std::string &what, int helpContext) {
    return oneOffImportConfirmed(ctx.settings.DefinitiveSourceName, what, helpContext, ui);
}

void importExcel(core::AppContext &ctx, ui::UserInterface &ui, const AssessmentWindows &w) {
    const MappingWizardParts parts = mappingWizardParts(ctx);
    if (!OpenExcelImportTablesWithRetry(parts, ui)) return;
    struct Release {
        const MappingWizardParts &parts;
        ~Release() { releaseExcelImportTables(parts); }
    } release{parts};
    AssessmentServices services = standardServices(ctx, ui, w);
    ExcelImportWizard wizard(parts, ui, services);
    TfmHDU_ExcelImport form(wizard, {}, w.parent ? w.parent() : nullptr);
    form.exec();
}

// The mapping files lie beside the program, or in the installation's folder.
std::string mappingFolder(const core::AppContext &ctx, const char *file) {
    const std::string beside = QCoreApplication::applicationDirPath().toStdString();
    return QFileInfo::exists(qt::toQString(beside + "/" + file)) ? beside : ctx.folders.AppDirectory;
}

void importAm7(core::AppContext &ctx, ui::UserInterface &ui, const AssessmentWindows &w) {
    const MappingWizardParts parts = mappingWizardParts(ctx);
    if (!OpenAM7ImportTablesWithRetry(parts, ui)) return;
    struct Release {
        const MappingWizardParts &parts;
        ~Release() { releaseAm7ImportTables(parts); }
    } release{parts};
    AssessmentServices services = standardServices(ctx, ui, w);
    Am7ImportWizard wizard(parts, ui, services, mappingFolder(ctx, "AM7Results.xtr"));
    TfmAM7Import form(wizard, {}, w.parent ? w.parent() : nullptr);
    form.exec();
}

// The source and subject choices of B Squared and BAREonline, then the years; false when the user
// stopped at one of them.
bool externalSourceChosen(core::AppContext &ctx, ui::UserInterface &ui, const std::string &source,
                          core::ImportRun &chosen, QWidget *parent) {
    if (!sourceChosen(ctx, ui, source, parent)) return false;
    const ExternalSourceParts parts = externalSourceParts(ctx);
    const bool subjects =
        chooseSubjects(parts, ui, source, [&](ExternalDataFieldsDialog &d, core::TableComponent &external) {
            TfmExternalDataFieldsDialog dialog(
                d, ui, [&] { return showSourceAspectsDialog(parts, external, source, ui, parent); }, parent);
            return dialog.exec() == QDialog::Accepted;
        });
    return subjects && showSelectYears(ctx.years, chosen, source, ui, parent);
}

void importBSquared(core::AppContext &ctx, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    core::ImportRun chosen;
    if (!externalSourceChosen(ctx, ui, "B Squared", chosen, parent)) return;
    BSquaredImporter importer({ctx.dmImport.taInterimBSquared, ctx.lookups, ctx.years}, ui, "Import",
                              mappingFolder(ctx, "BSquared.xtr"));
    ImportAssessmentData(assessmentParts(ctx), ui, importer, chosen, standardServices(ctx, ui, w));
}

void importBareOnline(core::AppContext &ctx, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    core::ImportRun chosen;
    if (!externalSourceChosen(ctx, ui, "BAREonline", chosen, parent)) return;
    BareOnlineImporter importer({ctx.dmImport.taInterimBareOnline, ctx.lookups, ctx.years}, ui, "Refresh",
                                mappingFolder(ctx, "BareOnline.xtr"),
                                [] { return core::dateOfDayNumber(core::localDayNumberNow()); });
    ImportAssessmentData(assessmentParts(ctx), ui, importer, chosen, standardServices(ctx, ui, w));
}

void importCtf(core::AppContext &ctx, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    core::ImportRun chosen;
    if (!showSelectYears(ctx.years, chosen, "CTF", ui, parent)) return;
    CtfAssessmentImporter importer({ctx.dmImport.taInterimCTF, ctx.lookups, ctx.years}, ctx.dmLookup.taCTFXRef, ui,
                                   "Import", mappingFolder(ctx, "CtfAssessmentData.xtr"));
    ImportAssessmentData(assessmentParts(ctx), ui, importer, chosen, standardServices(ctx, ui, w));
}

// Runs an import action's routine: an engine error gives the action's refusal, and the program's
// own folder is put back (the file dialog may have moved it).
void runImportAction(core::AppContext &ctx, ui::UserInterface &ui, const std::function<void()> &routine) {
    try {
        routine();
    } catch (const dbf::DbfError &) {
        ui.inform(ui::MessageKind::Error, kCannotOpen);
    }
    QDir::setCurrent(qt::toQString(ctx.folders.AppDirectory));
}

}  // namespace

std::function<void(std::string_view report, std::string_view resultsKind)> importPreview(
    reports::ReportDispatcher *reports) {
    if (!reports) return {};
    return [reports](std::string_view report, std::string_view resultsKind) {
        reports->RunNamedReport(report, "", false, {.filterText = std::string(resultsKind)}, "Preview");
    };
}

void registerAssessmentActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               AssessmentWindows windows) {
    if (windows.reports) {
        registerPreviewReports(*windows.reports, ctx, ui, windows.parent);
        registerMatchReport(*windows.reports, ctx, ui, windows.parent);
        if (windows.validation)
            windows.validation->setMatchReport([reports = windows.reports](std::string_view fileText) {
                reports->RunNamedReport("MatchPupilsToScoreReport", fileText, false, {}, "Preview");
            });
    }
    if (!windows.validation) return;
    actions.setHandler("acPivatsData", [&ctx, &ui, windows] {
        try {
            importPivats(ctx, ui, windows);
        } catch (const dbf::DbfError &) {
            ui.inform(ui::MessageKind::Error, kCannotOpen);
        }
        // The file dialog may have moved the current folder; the program's own is put back.
        QDir::setCurrent(qt::toQString(ctx.folders.AppDirectory));
    });
    actions.setHandler(
        "acImportXls",
        [&ctx, &ui, windows] {
            QDir::setCurrent(qt::toQString(ctx.folders.AppDirectory));
            try {
                importExcel(ctx, ui, windows);
            } catch (const dbf::DbfError &) {
                ui.inform(ui::MessageKind::Error, kCannotOpen);
            }
            QDir::setCurrent(qt::toQString(ctx.folders.AppDirectory));
        },
        [&ctx, &ui] { return oneOffImportAllowed(ctx, ui, "from Excel spreadsheet or CSV file?", 4290); });
    actions.setHandler(
        "acImportAM7",
        [&ctx, &ui, windows] {
            try {
                importAm7(ctx, ui, windows);
            } catch (const dbf::DbfError &) {
                ui.inform(ui::MessageKind::Error, kCannotOpen);
            }
            QDir::setCurrent(qt::toQString(ctx.folders.AppDirectory));
        },
        [&ctx, &ui] { return oneOffImportAllowed(ctx, ui, "exported from SIMS Assessment Manager 7?", 4280); });
    actions.setHandler("acBSquaredData", [&ctx, &ui, windows] {
        runImportAction(ctx, ui, [&] { importBSquared(ctx, ui, windows); });
    });
    actions.setHandler("acBareOnlineData", [&ctx, &ui, windows] {
        runImportAction(ctx, ui, [&] { importBareOnline(ctx, ui, windows); });
    });
    actions.setHandler(
        "acImportCTF", [&ctx, &ui, windows] { runImportAction(ctx, ui, [&] { importCtf(ctx, ui, windows); }); },
        [&ctx, &ui] {
            QDir::setCurrent(qt::toQString(ctx.folders.AppDirectory));
            return oneOffImportAllowed(ctx, ui, "exported from your school MIS to Common Transfer File?", 4270);
        });
}

}  // namespace tarlo::imports::assessment
