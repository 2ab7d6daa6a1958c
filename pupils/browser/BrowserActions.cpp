#include "pupils/browser/BrowserActions.h"

#include <memory>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/lookups/ListLoaders.h"
#include "core/maintenance/RollForward.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportDirDialog.h"
#include "export/returns/ExportContext.h"
#include "export/returns/PupilTransferExport.h"
#include "pupils/PupilContext.h"
#include "pupils/TfmClassDlg.h"
#include "pupils/browser/BasicData.h"
#include "pupils/browser/Browse.h"
#include "pupils/browser/BrowseLeavers.h"
#include "pupils/browser/BrowserContext.h"
#include "pupils/browser/SetExpectedLevels.h"
#include "pupils/browser/TfmBasicData.h"
#include "pupils/browser/TfmBrowse.h"
#include "pupils/evidence/EvidenceActions.h"
#include "pupils/evidence/EvidenceContext.h"
#include "reports/dispatch/ContextReportTables.h"
#include "settings/ClassList.h"
#include "settings/SettingsContext.h"
#include "core/actions/ActionFrames.h"
#include "core/actions/ActionRegistry.h"

namespace tarlo::pupils {

namespace {

// Closes every table when the action ends, also after an error.
struct ClosesModules {
    const core::DataModuleSet &modules;
    ~ClosesModules() {
        try {
            core::CloseAllDataModules(modules);
        } catch (...) {}
    }
};

void openOrdered(core::TableComponent &t, const char *order) {
    if (!t.isOpen()) t.open();
    t.setOrder(order);
    t.first();
}

std::string misName(const core::SettingsGlobals &settings) {
    return settings.MisSims ? "SIMS .net" : "your school MIS";
}

std::string editUpnQuestion(const core::SettingsGlobals &settings) {
    const std::string m = misName(settings);
    return "This menu option is provided solely to cater for the situation where a pupil's Unique Pupil Number "
           "(UPN) has been edited more than once in " +
           m + " since the last import or refresh of pupil data in TARLO from data exported from " + m +
           ".\r\rTARLO uses the UPN and, where necessary, Former UPN, to match records exported from " + m +
           " to records in TARLO and, in the case described above, the UPN recorded in TARLO for the pupil will "
           "match neither the UPN nor the Former UPN value exported from " +
           m +
           ".\r\rManual editing of UPN and Former UPN values in TARLO should only be carried out where a refresh of "
           "pupil data in TARLO from " +
           m +
           " has failed because existing pupil records in TARLO cannot be matched against records in the data "
           "exported from " +
           m + ".  Pupils whose UPN or Former UPN values in TARLO require manual editing to re-synchronize them with " +
           m +
           " will have been listed in Section 1 of the UPN matching report produced on failure of the refresh of "
           "data in TARLO from " +
           m +
           ".\r\rTo prevent inapprioriate access to this feature, you will be required to confirm your "
           "identity.\r\rFor further information, press F1\r\rAre you sure you wish to proceed?";
}

std::string deletePupilQuestion(const core::SettingsGlobals &settings) {
    std::string text =
        "This menu option is provided solely to cater for the situation where a school wishes to permanently delete "
        "a pupil record in TARLO, for example in the case of the death of the pupil.\r\rTo prevent a pupil record "
        "being visibile within TARLO, use the menu option 'Data | Setup | Select pupils for TARLO assessment'; ";
    if (settings.MisSims || settings.MisCtf)
        text += "to identify pupils as leavers, refresh the pupils records in TARLO from an up-to-date export from " +
                misName(settings) + ".";
    else
        text += "to identify a pupil as a leaver, enter a date of leaving for the pupil via 'Data | Basic pupil data'.";
    return text + "\r\rTo prevent inapprioriate access to this feature, you will be required to confirm your "
                  "identity.\r\rAre you sure you wish to proceed?";
}

}  // namespace

void selectCustomPupils(const BrowserParts &parts, ui::UserInterface &ui, const std::string &baseCondition,
                        QWidget *parent) {
    Browse logic(parts, ui, BrowseMode::CustomFilter);
    logic.setCustomFilter(baseCondition);
    TfmBrowse dialog(logic, ui, parent);
    dialog.exec();
}

CustomPupilSelector customPupilSelector(core::AppContext &ctx, ui::UserInterface &ui) {
    const BrowserParts browser = browserParts(ctx);
    return [browser, &ui](const std::string &baseCondition, QWidget *parent) {
        selectCustomPupils(browser, ui, baseCondition, parent);
    };
}

void registerBrowserActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                            BrowserWindows windows) {
    auto w = std::make_shared<BrowserWindows>(std::move(windows));
    auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
    // What the actions below work on, each built once from the context.
    const BrowserParts browser = browserParts(ctx);
    const core::DataModuleSet modules = core::dataModuleSet(ctx);
    core::TdmPupilData &pupilData = ctx.dmPupilData;
    const core::YearTableSet yearTables = core::yearTableSet(ctx);
    const settings::ClassListParts classList = settings::classListParts(ctx);
    const PupilRecordParts records = pupilRecordParts(ctx);
    const evidence::EvidenceParts evidenceTables = evidence::evidenceParts(ctx);
    const core::LiveFileParts liveFiles = core::liveFileParts(ctx);
    const SetExpectedLevelsParts expectedLevels = setExpectedLevelsParts(ctx);
    const actions::FrameServices frame = actions::standardFrameServices(ctx, ui);
    const reports::ReportTableParts reportTables = reports::reportTableParts(ctx);
    const exports::ExporterParts exporter = exports::exporterParts(ctx);
    const core::RollForwardParts rollForward = core::rollForwardParts(ctx);
    core::AuditGlobals &audit = ctx.audit;
    const core::SettingsGlobals &schoolSettings = ctx.settings;

    // The basic data dialog on the browser's current row.
    auto basicData = [browser, classList, records, &ui, w, parent](BasicDataMode mode,
                                                                   const BrowseFilterChoice &filter) {
        core::PupilDataHandlers *handlers = w->handlers ? w->handlers() : nullptr;
        core::TdmPupilData &pd = browser.pupilData;
        if (mode != BasicDataMode::EditUpn && !pd.taClassList.isOpen())
            settings::openClassList(pd, browser.installation, browser.years);
        if (pd.taClassList.isOpen()) {
            settings::ClassList classes(classList, ui, pd.taClassList, {});
            classes.rebuildClassCodeList();
        }
        BasicData logic(browser, ui, handlers, mode, filter);
        logic.start();
        // "New class...": the class dialog in mode "Add" on this school's classes of the year.
        TfmBasicData dialog(
            logic, ui, [records, &ui, parent] { return newClassCode(records, ui, parent()); }, parent());
        const bool saved = dialog.exec() == QDialog::Accepted;
        logic.abandon();  // nothing is left in edit after the dialog
        return saved;
    };
    auto showBrowser = [browser, &ui, parent](BrowseMode mode, BrowseServices services) {
        Browse logic(browser, ui, mode, std::move(services));
        TfmBrowse dialog(logic, ui, parent());
        return dialog.exec();
    };

    // `acSelect`: which pupils of the current year are assessed.
    actions.setHandler("acSelect", [modules, &pupilData, showBrowser] {
        ClosesModules closes{modules};
        openOrdered(pupilData.taMinus0, "SCHNAMEPUP");
        showBrowser(BrowseMode::SelectForAssessment, {});
    });

    // `acBasicPupilData`: add, edit or display pupils' basic data (the frame refreshes the menus).
    actions.setHandler("acBasicPupilData", [modules, yearTables, browser, showBrowser, basicData] {
        ClosesModules closes{modules};
        core::OpenYearTables(yearTables);
        openOrdered(browser.pupilData.taPupils, "PUPIL_ID");
        openOrdered(browser.pupilData.taMinus0Edit, "SCHNAMEPUP");
        settings::openClassList(browser.pupilData, browser.installation, browser.years);
        BrowseServices services;
        services.basicData = basicData;
        showBrowser(BrowseMode::Browse, std::move(services));
    });

    // `acSinglePupilReport`: the report tables, then the browser in its print mode, which runs the
    // report chosen for the pupils ticked; every table is closed afterwards.
    if (w->runReport)
        actions.setHandler("acSinglePupilReport", [reportTables, &ui, w, showBrowser] {
            struct Selection : reports::ReportSelection {
                std::function<void(std::string_view)> browser;
                void showPupilBrowser(std::string_view preset) override { browser(preset); }
                void showGroupReportSpecification(std::string_view) override {}
            } selection;
            selection.browser = [w, showBrowser](std::string_view preset) {
                BrowseServices services;
                services.presetReport = std::string(preset);
                services.runReport = w->runReport;
                services.validateForReport = w->validateForReport;
                showBrowser(BrowseMode::ToPrint, std::move(services));
            };
            reports::ContextReportTables tables(reportTables, ui);
            reports::PrepareReportTables(tables, selection, reports::kIndividualPupilReportOrGraph,
                                         w->presetReport ? w->presetReport() : std::string());
        });

    // `acEditUpn`: correct a UPN and former UPN, after the user has confirmed who they are.
    actions.setHandler(
        "acEditUpn",
        [modules, &pupilData, w, showBrowser, basicData] {
            if (!w->verifyUser || !w->verifyUser()) return;
            ClosesModules closes{modules};
            openOrdered(pupilData.taPupils, "SCHNAME");
            BrowseServices services;
            services.basicData = basicData;
            showBrowser(BrowseMode::EditUpn, std::move(services));
        },
        [&schoolSettings, &ui] {
            return ui.ask(ui::MessageKind::Confirmation, editUpnQuestion(schoolSettings),
                          ui::Button::Yes | ui::Button::No, ui::Button::None, 4460) == ui::Button::Yes;
        });

    // `acAddEvidence`: one item of evidence for the pupils ticked in the browser. The evidence table
    // and the working list are used exclusively while it runs.
    actions.setHandler("acAddEvidence", [modules, browser, evidenceTables, &ui, showBrowser, parent, w] {
        ClosesModules closes{modules};
        core::TableComponent &evidence = browser.pupilData.taEvidence;
        core::TableComponent &toPrint = browser.temporary.taToPrint;
        struct Shared {
            core::TableComponent &a, &b;
            ~Shared() {
                a.setExclusive(false);
                b.setExclusive(false);
            }
        } shared{evidence, toPrint};
        try {
            evidence.setExclusive(true);
            toPrint.setExclusive(true);
            openOrdered(browser.pupilData.taMinus0, "SCHNAMEPUP");
            if (!evidence.isOpen()) evidence.open();
            openOrdered(toPrint, "");
        } catch (const dbf::DbfError &) {
            core::CloseAllDataModules(modules);
            ui.inform(ui::MessageKind::Error, "Cannot open required files in exclusive mode - process aborted. "
                                              "Please ensure no other users are running TARLO");
            return;
        }
        BrowseServices services;
        services.addEvidence = [&evidenceTables, &ui, parent, w] {
            return evidence::addEvidenceForSelection(evidenceTables, ui, parent(), w->evidenceForm);
        };
        showBrowser(BrowseMode::AddEvidence, std::move(services));
    });

    // `acDeletePupil`: delete a pupil from every table, after the user has confirmed who they are.
    // The browser makes one restore point per opening and puts it back when a deletion fails.
    actions.setHandler(
        "acDeletePupil",
        [modules, browser, liveFiles, &ui, w, showBrowser] {
            if (!w->verifyUser || !w->verifyUser()) return;
            ClosesModules closes{modules};
            openOrdered(browser.pupilData.taPupils, "SCHNAME");
            openOrdered(browser.lookupTables.taSchools, "SCHOOL_NUM");
            const core::BulkWriteSteps steps = core::standardBulkWriteSteps(liveFiles, ui, {});
            BrowseServices services;
            services.deletionRestorePoint = std::make_shared<core::RestorePoint>(
                steps, [modules] { core::CloseAllDataModules(modules); },
                [browser] {
                    // The browser goes on listing the pupils as they are now.
                    openOrdered(browser.pupilData.taPupils, "SCHNAME");
                    openOrdered(browser.lookupTables.taSchools, "SCHOOL_NUM");
                });
            showBrowser(BrowseMode::Delete, std::move(services));
        },
        [&schoolSettings, &ui] {
            return ui.ask(ui::MessageKind::Confirmation, deletePupilQuestion(schoolSettings),
                          ui::Button::Yes | ui::Button::No) == ui::Button::Yes;
        });

    // `acSetExpectedLevels`: frame R as declared, then the exclusive frame with the declared lock,
    // integrity check and audit method around the generation.
    actions.setHandler("acSetExpectedLevels",
                       [&actions, &audit, expectedLevels, liveFiles, frame, &ui, parent, showBrowser] {
                           const actions::ActionGuard *declared = actions.guard("acSetExpectedLevels");
                           if (!declared) return;
                           actions::runExclusiveFrame(
                               audit, ui, *declared,
                               [&] {
                                   runSetExpectedLevels(expectedLevels, core::standardBulkWriteSteps(liveFiles, ui, {}),
                                                        ui, parent, showBrowser);
                               },
                               frame);
                       });

    // `acPupilTransferExport`: the browser in its transfer mode over the current year, where OK
    // or a double click exports the pupil on the current row for the school the pupil moves to.
    // The frame asks for exclusive use first and closes every module afterwards.
    // The export's parts refer to the program's folders and passwords, so it reads those in force
    // when it runs (a data folder read again may have changed them).
    actions.setHandler("acPupilTransferExport", [exporter, modules, yearTables, browser, &ui, w, parent, showBrowser] {
        ClosesModules closes{modules};
        struct Shared {
            const core::YearTableSet &yearTables;
            core::TableComponent &notes, &toPrint;
            ~Shared() {
                core::SetYearTablesExclusive(yearTables, false);
                notes.setExclusive(false);
                toPrint.setExclusive(false);
            }
        } shared{yearTables, browser.pupilData.taNotes, browser.temporary.taToPrint};
        if (!actions::openExclusively(ui, exports::kTransferTablesNotExclusive, [&yearTables, &browser] {
                exports::OpenPupilTransferTables(yearTables, browser.temporary.taToPrint);
            }))
            return;
        exports::ExporterServices services;
        services.validate = w->validate;
        services.exportFolderDialog = exports::exportDirDialog(parent);
        exports::PupilTransferExport transfer(exporter, ui, std::move(services));
        BrowseServices browse;
        browse.exportPupilTransfer = [&transfer] { transfer.ExportPupilTransfer(); };
        showBrowser(BrowseMode::TransferPupil, std::move(browse));
    });

    // `acRollForward`: a new academic year by hand. The routine locks, makes its restore point and
    // asks for last year's leavers in the browser's "Leavers" mode (Next writes the leaving dates).
    actions.setHandler("acRollForward", [rollForward, liveFiles, browser, &ui, parent] {
        BrowseLeavers leavers(browser, ui, [&ui, parent](Browse &logic) {
            TfmBrowse dialog(logic, ui, parent());
            return dialog.exec() == QDialog::Accepted;
        });
        core::RollForwardPupilData(rollForward, ui, leavers, core::standardBulkWriteSteps(liveFiles, ui, [&ui] {
                                       return actions::ConfirmExclusiveUse(ui);
                                   }));
    });
}

}  // namespace tarlo::pupils
