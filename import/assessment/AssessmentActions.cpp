/*
 * Gives the assessment-import actions their handlers and registers the report forms that show
 * staged data. registerAssessmentActions builds one shared ActionParts, which the handlers and the
 * report forms hold. A handler asks its source's questions, stops at a cancelled one, then either
 * hands an importer with standardServices to ImportAssessmentData or runs a wizard form between
 * opening and releasing its tables. A preview leaves through importPreview as a named report and
 * comes back through the dispatcher to a form registered here. An engine error ends in the one
 * refusal message, after which AppDirectory becomes the current folder again.
 */
#include "import/assessment/AssessmentActions.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "core/archive/ReplaceLiveFiles.h"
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
#include "import/assessment/XmlAssessmentFile.h"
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

// Shown for a DbfError that escapes an import routine. The handlers do not look into the error, so
// this one text has to cover whatever the engine refused.
constexpr const char *kCannotOpen =
    "Cannot open required tables in exclusive mode - import of data aborted. Please ensure no other users are "
    "running TARLO.";

// What the assessment imports' actions and reports work on, built once when the program is
// assembled. Every member refers into the program (its tables, folders, settings and lists), so
// that an action reads them as they are when it runs: a data folder read again, or a source made
// definitive in the options, is what the next import sees.
struct ActionParts {
    AssessmentParts assessment;
    MappingWizardParts wizard;
    ExternalSourceParts sources;
    PivatsParts pivats;
    core::TableComponent &ctfXRef;  // CTFXRef.dbf
    core::LiveFileParts live;        // the restore point and its putting back
    const core::DataFolders &folders;
    const core::InstallationFlags &installation;
    const core::SettingsGlobals &settings;
    // The lists, years, settings, user and installation the reports' requests are made from.
    validation::ImportPreviewParts requests;
};

// Designated initialisers must keep the order in which ActionParts declares its members, so a
// member added there goes in at the same place here. Several members are references, hence ctx has
// to outlive the result.
ActionParts actionParts(core::AppContext &ctx) {
    return {.assessment = assessmentParts(ctx),
            .wizard = mappingWizardParts(ctx),
            .sources = externalSourceParts(ctx),
            .pivats = {ctx.dmImport, ctx.lookups, ctx.years, ctx.audit},
            .ctfXRef = ctx.dmLookup.taCTFXRef,
            .live = core::liveFileParts(ctx),
            .folders = ctx.folders,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .requests = validation::importPreviewParts(ctx)};
}

// The six preview members over their staging tables as the import leaves them (order NAME). The
// import hands the kind of data it lists; PIVATS hands the variant of its file.
void registerPreviewReports(reports::ReportDispatcher &reports, std::shared_ptr<const ActionParts> held,
                            ui::UserInterface &ui, std::function<QWidget *()> parent) {
    // The form's function keeps the address of m, so the list returned by importPreviewMembers has
    // to outlive the registration. The shared pointer does the same for the parts.
    for (const reports::ImportPreviewMember &m : reports::importPreviewMembers())
        reports.registerForm<reports::ImportPreviewRequest>(
            m.formClass, [held, &ui, parent, member = &m](const reports::ImportPreviewRequest &r) {
                const ActionParts &parts = *held;
                core::TableComponent &staging = parts.assessment.imports.component(member->staging);
                // One request field carries two meanings: for TfmPivatsReport it is the variant of
                // the file, for the other members the kind of data. They go into separate
                // arguments below, and the one that does not apply stays empty.
                const std::string &handed = r.group.filterText;
                const bool pivats = std::string_view(member->formClass) == "TfmPivatsReport";
                reports::ImportPreviewReportRequest request = validation::importPreviewRequest(
                    parts.requests, member->formClass, r.mode.empty() ? "DataReport" : r.mode,
                    pivats ? handed : std::string(), pivats ? std::string() : handed);
                core::OpenedTable open(staging);
                validation::setImportPreviewRules(request, parts.requests.lookups, staging);
                // The definition is made over the same table the import is working on, so the
                // current record is noted first and restored after it. 0 stands for an empty
                // table, where there is no record to go back to.
                const std::uint32_t at = staging.isEmpty() ? 0 : staging.recno();
                auto definition = std::make_shared<reports::TfmImportPreviewReport>(request, staging);
                if (at) staging.goTo(at);
                return reports::previewedReportForm(ui, parts.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                    definition);
            });
}

// The matching report over the staging table of the file it names, in the matching's order.
void registerMatchReport(reports::ReportDispatcher &reports, std::shared_ptr<const ActionParts> held,
                         ui::UserInterface &ui, std::function<QWidget *()> parent) {
    reports.registerForm<reports::ImportPreviewRequest>(
        "TfmMatchPupilToScoresReport", [held, &ui, parent](const reports::ImportPreviewRequest &r) {
            const ActionParts &parts = *held;
            const validation::ImportPreviewParts &from = parts.requests;
            MatchScoresReportRequest request;
            // This text decides which staging table is read: matchScoresSource turns it into the
            // table and its fields. A form parameter wins over the plain parameter when both are
            // given.
            request.source = r.formParameter.empty() ? r.parameter : r.formParameter;
            request.fullSystemTitle = from.years.fullSystemTitle();
            request.supportHelpLine = from.settings.SupportHelpLine;
            request.supportHelpTech = from.settings.SupportHelpTech;
            request.supportHelpOper = from.settings.SupportHelpOper;
            request.footer = reports::footerContextFrom(from.user, from.installation, from.years);
            const MatchScoresSource source = matchScoresSource(request.source);
            core::OpenedTable staging(parts.assessment.imports.component(source.staging));
            // Record and order are both noted because the reading below needs STATUS_NAM. The rows
            // are collected into a vector under that order, so the table can be put back before
            // the form is made: first its order, then its record.
            const std::uint32_t at = staging->isEmpty() ? 0 : staging->recno();
            const std::string order = staging->order();
            staging->setOrder("STATUS_NAM");
            const std::vector<MatchedScoreRecord> records = readMatchedScores(*staging, source);
            staging->setOrder(order);
            if (at) staging->goTo(at);
            return reports::previewedReportForm(ui, parts.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                std::make_shared<TfmMatchPupilToScoresReport>(request, records));
        });
}

}  // namespace

std::function<bool(const std::string &source)> sourceAspectsChoice(core::AppContext &ctx, ui::UserInterface &ui,
                                                                   std::function<QWidget *()> parent) {
    // The returned function outlives this call, so it takes its own copy of the parts, while ui is
    // held by reference and must live as long as the function. The parent is asked for at each
    // call, not fixed here.
    const ExternalSourceParts parts = externalSourceParts(ctx);
    return [parts, &ui, parent](const std::string &source) {
        return showSourceAspectsDialog(parts, parts.settings.taExternalData, source, ui, parent ? parent() : nullptr);
    };
}

namespace {

// Fills the services that ImportAssessmentData and the two wizards call back. The functions hold
// the validation pointer and references into parts, so the result must not outlive either. The
// pointer is not tested here: registerAssessmentActions sets no import handler without it.
AssessmentServices standardServices(const ActionParts &parts, ui::UserInterface &ui, const AssessmentWindows &w) {
    AssessmentServices s;
    validation::ValidationWindows *v = w.validation;
    s.validate = [v](core::TableComponent &staging, std::string_view mode, const core::ImportRun &run) {
        // Made afresh for each validation, because the services are built for the run being
        // validated and take its address.
        validation::ValidationServices services = v->services(&run);
        validation::TableDataSet data(staging);
        return validation::ValidatePupilData(services, data, mode);
    };
    s.match = [&pupilData = parts.assessment.tables.pupilData, &ui, v](
                  core::TableComponent &staging, std::string_view system, std::string_view file,
                  validation::RecordMarks &marks) {
        return validation::MatchPupilsToScores(pupilData, ui, *v, staging, system, file, marks);
    };
    // Empty when there is no dispatcher; ImportAssessmentData tests for that and then goes on
    // without a report.
    s.preview = importPreview(w.reports);
    s.confirmOverwrite =
        qtConfirmOverwrite(parts.assessment.importLog, parts.installation, parts.folders, ui, w.parent);
    // ImportAssessmentData wraps the two restore-point functions of these steps with its own and
    // passes their beforeRecord on to the write.
    s.bulk = core::standardBulkWriteSteps(parts.live, ui, {});
    s.editCapture = w.editCapture;
    s.importLimitMb = readImportFileLimitMb(parts.folders.AppDirectory);
    return s;
}

// The source dialog, unless the source is already the definitive one or this is an LA
// installation; false when the user cancelled or the settings could not be opened.
bool sourceChosen(const ActionParts &parts, ui::UserInterface &ui, const std::string &source, QWidget *parent) {
    // Both short cuts answer true without a dialog, so the caller goes on just as if the user had
    // confirmed the source.
    if (parts.installation.LaModule || parts.settings.DefinitiveSourceName == source) return true;
    const ExternalSourceParts &sources = parts.sources;
    return chooseSource(sources, ui, source, [&](ExternalDataSourceDialog &d, core::TableComponent &site) {
        // The Next button works on the site table that chooseSource passes in, so the dialog opens
        // no settings table itself. Only an accepted dialog counts as a choice; closing it in
        // another way ends the import.
        TfmExternalDataSourceDialog dialog(
            d, [&sources, &d, &site] { d.btNextClick(sources, site); }, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

// Asks for the source, then the years, and returns without a message when either is cancelled. The
// subjects are not asked here as they are for B Squared and BAREonline: that dialog needs the
// variant, which the importer supplies when it calls chooseSubjects.
void importPivats(const ActionParts &parts, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    if (!sourceChosen(parts, ui, "PIVATS", parent)) return;
    core::ImportRun chosen;
    if (!showSelectYears(parts.assessment.tables.years, chosen, "PIVATS", ui, parent)) return;
    PivatsServices p;
    p.chooseSubjects = [&sources = parts.sources, &ui, parent](const std::string &variant) {
        return chooseSubjects(sources, ui, variant, [&](ExternalDataFieldsDialog &d, core::TableComponent &external) {
            // The inner PIVATS dialog is given the table that chooseSubjects opened for the outer
            // one, so both work on the same open table.
            TfmExternalDataFieldsDialog dialog(
                d, ui, [&] { return showPivatsDialog(sources, external, ui, parent); }, parent);
            return dialog.exec() == QDialog::Accepted;
        });
    };
    // The importer and its services refer to locals of this function and to parts. That holds
    // because ImportAssessmentData runs the whole import before it returns.
    PivatsImporter importer(parts.pivats, ui, p);
    ImportAssessmentData(parts.assessment, ui, importer, chosen, standardServices(parts, ui, w));
}

// The one-off question of an import beside a definitive source: true when no source is
// definitive or the user answers Yes. `what` ends the question.
bool oneOffImportAllowed(const ActionParts &parts, ui::UserInterface &ui, const std::string &what, int helpContext) {
    return oneOffImportConfirmed(parts.settings.DefinitiveSourceName, what, helpContext, ui);
}

void importExcel(const ActionParts &parts, ui::UserInterface &ui, const AssessmentWindows &w) {
    const MappingWizardParts &wizardParts = parts.wizard;
    if (!OpenExcelImportTablesWithRetry(wizardParts, ui)) return;
    // Made after a successful open, so a refused open releases nothing. It stands before the
    // wizard and the form because locals are destroyed in reverse order: form and wizard go first,
    // and the tables they use are released last, also when an exception passes through.
    struct Release {
        const MappingWizardParts &parts;
        ~Release() { releaseExcelImportTables(parts); }
    } release{wizardParts};
    AssessmentServices services = standardServices(parts, ui, w);
    ExcelImportWizard wizard(wizardParts, ui, services);
    // The answer of exec is not used, since the wizard does the importing from its own stages
    // while the form is up.
    TfmHDU_ExcelImport form(wizard, {}, w.parent ? w.parent() : nullptr);
    form.exec();
}

// The mapping files lie beside the program, or in the installation's folder.
std::string mappingFolder(const core::DataFolders &folders, const char *file) {
    const std::string beside = QCoreApplication::applicationDirPath().toStdString();
    // Only the presence of the named file beside the program is tested. If it is not there,
    // AppDirectory is returned without looking, so a file missing from both places shows up when
    // the importer or wizard reads it.
    return QFileInfo::exists(qt::toQString(beside + "/" + file)) ? beside : folders.AppDirectory;
}

// Follows the same open, guard and form sequence as importExcel, with the AM7 tables. The wizard
// receives the folder, not a file path; AM7Results.xtr is named here to decide between the two
// folders.
void importAm7(const ActionParts &parts, ui::UserInterface &ui, const AssessmentWindows &w) {
    const MappingWizardParts &wizardParts = parts.wizard;
    if (!OpenAM7ImportTablesWithRetry(wizardParts, ui)) return;
    struct Release {
        const MappingWizardParts &parts;
        ~Release() { releaseAm7ImportTables(parts); }
    } release{wizardParts};
    AssessmentServices services = standardServices(parts, ui, w);
    Am7ImportWizard wizard(wizardParts, ui, services, mappingFolder(parts.folders, "AM7Results.xtr"));
    TfmAM7Import form(wizard, {}, w.parent ? w.parent() : nullptr);
    form.exec();
}

// The source and subject choices of B Squared and BAREonline, then the years; false when the user
// stopped at one of them.
bool externalSourceChosen(const ActionParts &parts, ui::UserInterface &ui, const std::string &source,
                          core::ImportRun &chosen, QWidget *parent) {
    // Comes first because a refused source makes the subjects and years pointless. With the source
    // already definitive, or in an LA installation, this passes silently and the subjects dialog
    // is the first thing the user sees.
    if (!sourceChosen(parts, ui, source, parent)) return false;
    const ExternalSourceParts &sources = parts.sources;
    const bool subjects =
        chooseSubjects(sources, ui, source, [&](ExternalDataFieldsDialog &d, core::TableComponent &external) {
            // The aspects dialog opened from here is handed the external table that is already
            // open for the subjects, together with the source name that selects which aspects
            // dialog appears.
            TfmExternalDataFieldsDialog dialog(
                d, ui, [&] { return showSourceAspectsDialog(sources, external, source, ui, parent); }, parent);
            return dialog.exec() == QDialog::Accepted;
        });
    // The && keeps the years dialog from appearing after cancelled subjects; chosen then stays as
    // the caller made it. The caller must not use it after false.
    return subjects && showSelectYears(parts.assessment.tables.years, chosen, source, ui, parent);
}

// The staging table of an XML source with the lists and years its file is read against.
XmlImportParts xmlImportParts(const ActionParts &parts, core::TableComponent &staging) {
    return {staging, parts.assessment.tables.lookups, parts.assessment.tables.years};
}

// The importer is made only once all choices are in, so a cancelled dialog leaves before the
// staging table is handed to anything.
void importBSquared(const ActionParts &parts, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    core::ImportRun chosen;
    if (!externalSourceChosen(parts, ui, "B Squared", chosen, parent)) return;
    BSquaredImporter importer(xmlImportParts(parts, parts.assessment.imports.taInterimBSquared), ui, "Import",
                              mappingFolder(parts.folders, "BSquared.xtr"));
    ImportAssessmentData(parts.assessment, ui, importer, chosen, standardServices(parts, ui, w));
}

void importBareOnline(const ActionParts &parts, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    core::ImportRun chosen;
    if (!externalSourceChosen(parts, ui, "BAREonline", chosen, parent)) return;
    // Today's date goes in as a function instead of a value, so the importer gets the day on which
    // it asks for it.
    BareOnlineImporter importer(xmlImportParts(parts, parts.assessment.imports.taInterimBareOnline), ui, "Refresh",
                                mappingFolder(parts.folders, "BareOnline.xtr"),
                                [] { return core::dateOfDayNumber(core::localDayNumberNow()); });
    ImportAssessmentData(parts.assessment, ui, importer, chosen, standardServices(parts, ui, w));
}

// A CTF import has no source or subjects dialog, just the years. The question about a definitive
// source is put by the second function that registerAssessmentActions gives to acImportCTF.
void importCtf(const ActionParts &parts, ui::UserInterface &ui, const AssessmentWindows &w) {
    QWidget *parent = w.parent ? w.parent() : nullptr;
    core::ImportRun chosen;
    if (!showSelectYears(parts.assessment.tables.years, chosen, "CTF", ui, parent)) return;
    CtfAssessmentImporter importer(xmlImportParts(parts, parts.assessment.imports.taInterimCTF), parts.ctfXRef, ui,
                                   "Import", mappingFolder(parts.folders, "CtfAssessmentData.xtr"));
    ImportAssessmentData(parts.assessment, ui, importer, chosen, standardServices(parts, ui, w));
}

// Runs an import action's routine: an engine error gives the action's refusal, and the program's
// own folder is put back (the file dialog may have moved it).
void runImportAction(const core::DataFolders &folders, ui::UserInterface &ui, const std::function<void()> &routine) {
    try {
        routine();
    } catch (const dbf::DbfError &) {
        ui.inform(ui::MessageKind::Error, kCannotOpen);
    }
    // Reached after a refusal too, because the catch above shows its message and does not throw
    // again.
    QDir::setCurrent(qt::toQString(folders.AppDirectory));
}

}  // namespace

std::function<void(std::string_view report, std::string_view resultsKind)> importPreview(
    reports::ReportDispatcher *reports) {
    // An empty function is the agreed sign for no preview, which spares the caller from knowing
    // about the dispatcher.
    if (!reports) return {};
    return [reports](std::string_view report, std::string_view resultsKind) {
        reports->RunNamedReport(report, "", false, {.filterText = std::string(resultsKind)}, "Preview");
    };
}

void registerAssessmentActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               AssessmentWindows windows) {
    // Shared by the handlers and the reports, which live as long as the registry and the dispatcher.
    const auto parts = std::make_shared<const ActionParts>(actionParts(ctx));
    // The dispatcher and the validation windows are optional and tested separately: reports can be
    // registered without the import handlers, and the matching gets its report only when both are
    // present.
    if (windows.reports) {
        registerPreviewReports(*windows.reports, parts, ui, windows.parent);
        registerMatchReport(*windows.reports, parts, ui, windows.parent);
        if (windows.validation)
            windows.validation->setMatchReport([reports = windows.reports](std::string_view fileText) {
                // The file text travels as the report's parameter, from which the matching form
                // works out its staging table.
                reports->RunNamedReport("MatchPupilsToScoreReport", fileText, false, {}, "Preview");
            });
    }
    // The imports below validate and match through these windows, so without them no handler is
    // set. The report forms are registered above this return and stay available.
    if (!windows.validation) return;
    // The handler takes copies of the shared pointer and of windows, since the caller's windows is
    // gone by the time the action runs. ui is held by reference and must outlive the registry.
    actions.setHandler("acPivatsData", [parts, &ui, windows] {
        try {
            importPivats(*parts, ui, windows);
        } catch (const dbf::DbfError &) {
            ui.inform(ui::MessageKind::Error, kCannotOpen);
        }
        // The file dialog may have moved the current folder; the program's own is put back.
        QDir::setCurrent(qt::toQString(parts->folders.AppDirectory));
    });
    actions.setHandler(
        "acImportXls",
        [parts, &ui, windows] {
            // This action sets the folder before the import as well as after it, so the wizard
            // starts from the program's own folder wherever an earlier dialog left it.
            QDir::setCurrent(qt::toQString(parts->folders.AppDirectory));
            try {
                importExcel(*parts, ui, windows);
            } catch (const dbf::DbfError &) {
                ui.inform(ui::MessageKind::Error, kCannotOpen);
            }
            QDir::setCurrent(qt::toQString(parts->folders.AppDirectory));
        },
        [parts, &ui] { return oneOffImportAllowed(*parts, ui, "from Excel spreadsheet or CSV file?", 4290); });
    actions.setHandler(
        "acImportAM7",
        [parts, &ui, windows] {
            try {
                importAm7(*parts, ui, windows);
            } catch (const dbf::DbfError &) {
                ui.inform(ui::MessageKind::Error, kCannotOpen);
            }
            QDir::setCurrent(qt::toQString(parts->folders.AppDirectory));
        },
        [parts, &ui] { return oneOffImportAllowed(*parts, ui, "exported from SIMS Assessment Manager 7?", 4280); });
    actions.setHandler("acBSquaredData", [parts, &ui, windows] {
        // The inner function can capture by reference because runImportAction calls it before
        // returning; the outer one is kept by the registry and therefore captures copies.
        runImportAction(parts->folders, ui, [&] { importBSquared(*parts, ui, windows); });
    });
    actions.setHandler("acBareOnlineData", [parts, &ui, windows] {
        runImportAction(parts->folders, ui, [&] { importBareOnline(*parts, ui, windows); });
    });
    actions.setHandler(
        "acImportCTF",
        [parts, &ui, windows] { runImportAction(parts->folders, ui, [&] { importCtf(*parts, ui, windows); }); },
        [parts, &ui] {
            QDir::setCurrent(qt::toQString(parts->folders.AppDirectory));
            return oneOffImportAllowed(*parts, ui, "exported from your school MIS to Common Transfer File?", 4270);
        });
}

}  // namespace tarlo::imports::assessment
