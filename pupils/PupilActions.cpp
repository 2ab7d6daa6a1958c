#include "pupils/PupilActions.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QPointer>

#include "pupils/PupilContext.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "pupils/ShowPupilDataWindow.h"
#include "pupils/TfmData2.h"
#include "pupils/additional/AdditionalReports.h"
#include "pupils/additional/TfmNotesBrowser.h"
#include "pupils/additional/TfrmAdditionalData.h"
#include "core/AppContext.h"
#include "core/actions/ActionFrames.h"
#include "core/actions/ActionRegistry.h"
#include "core/pupildata/YearTables.h"
#include "reports/defs/ReportsContext.h"

namespace tarlo::pupils {

namespace {

// The one per-pupil window of the run, made when first needed. It is the main window's child
// when there is one (and goes with it), else owned here.
struct PupilWindowHolder {
    PupilWindowData data;
    PupilWindowTables tables;
    core::AuditGlobals &audit;
    ui::UserInterface &ui;
    PupilWindowServices services;
    QPointer<TfmData2> window;
    std::unique_ptr<TfmData2> owned;
    int hintPause = 0;

    QWidget *parent() const { return services.parent ? services.parent() : nullptr; }

    TfmData2 &get() {
        if (window) return *window;
        QWidget *p = parent();
        auto made =
            std::make_unique<TfmData2>(data, ui, services.parts, services.handlers ? services.handlers() : nullptr, p);
        window = made.get();
        if (p)
            made.release();
        else
            owned = std::move(made);
        return *window;
    }

    void enableBrowseActions(bool on) const {
        if (QWidget *p = parent())
            for (const char *name : {"acBrowse", "acBrowseHistory"})
                if (auto *a = p->findChild<QAction *>(QString::fromLatin1(name))) a->setEnabled(on);
    }

    PupilWindowLaunch launch() {
        PupilWindowLaunch l;
        l.enableBrowseActions = [this](bool on) { enableBrowseActions(on); };
        l.busyCursor = [busy = std::make_shared<bool>(false)](bool on) {
            if (on == *busy) return;
            *busy = on;
            if (on)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        };
        l.runSchoolDialog = services.schoolDialog;
        l.setHintHidePause = [this](int ms) { hintPause = ms; };
        l.showWindow = [this](const PupilWindowModes &modes) {
            TfmData2 &w = get();
            // Hints stay up longer in this window, where they explain the many small controls.
            for (QWidget *child : w.findChildren<QWidget *>()) child->setToolTipDuration(hintPause);
            w.showModal(modes);
        };
        l.focusMainWindow = [this] {
            if (QWidget *p = parent()) p->activateWindow();
        };
        return l;
    }

    // A chart's pupil list opens the window on taMinus0's current record. The calling graph keeps
    // its tables open, so the window's own are opened beside them and nothing is closed afterwards;
    // the year tables lose the pupil scope the window gave them, since the graph reads them whole.
    bool chartDrillDown(const graphs::PupilDrillDown &d) {
        core::TdmPupilData &pupilData = data.pupilData;
        core::TableComponent &current = pupilData.taMinus0;
        const std::uint32_t recno = current.isOpen() ? current.recno() : 0;
        const int auditMethod = audit.CurrentAuditMethod;
        struct Back {
            std::function<void()> run;
            ~Back() { run(); }
        } back{[this, &pupilData, auditMethod] {
            audit.CurrentAuditMethod = auditMethod;
            for (int slot = 1; slot < core::kSlotCount; ++slot) {
                core::TableComponent &t = pupilData.taMinus(slot);
                if (t.isOpen() && t.hasScope()) t.clearScope();
            }
            if (pupilData.taGcse.isOpen() && pupilData.taGcse.hasScope()) pupilData.taGcse.clearScope();
        }};
        if (d.edit) actions::setAuditMethod(audit, "AUD_ManualEdit");
        openPupilWindowTables(tables, false);
        if (recno != 0) current.goTo(recno);

        PupilWindowModes modes;
        modes.PupilDataAccess = d.edit ? "Edit" : "View";
        modes.HistoricEditMode = d.edit;
        modes.ChartDrillDownView = !d.edit;
        modes.ChartDrillDownEdit = d.edit;
        TfmData2 &w = get();
        w.logic().setDrillDownCaption(d.caption);
        for (QWidget *child : w.findChildren<QWidget *>()) child->setToolTipDuration(5000);
        // Modal before it is shown: the list that opens it is modal itself, and a window shown
        // plainly under it would take no input.
        if (w.isHidden()) w.setWindowModality(Qt::ApplicationModal);
        w.showModal(modes);
        return d.edit && w.logic().takeChartDrillDownSaved();
    }
};

}  // namespace

graphs::PupilDataOpener registerPupilActions(actions::ActionRegistry &actions, core::AppContext &ctx,
                                             ui::UserInterface &ui, PupilWindowServices services) {
    // What the window and its parts work on, each built once from the context.
    const PupilPanelsData panels = pupilPanelsData(ctx);
    const PupilRecordParts records = pupilRecordParts(ctx);
    const reports::PupilReportParts reportParts = reports::pupilReportParts(ctx);
    const PupilWindowTables tables = pupilWindowTables(ctx);
    const core::YearGlobals &years = ctx.years;
    if (!services.parts.listPanel)
        services.parts.listPanel = [panels, &ui] { return std::make_unique<QtPupilListPanel>(panels, ui); };
    if (!services.parts.headerPanel)
        services.parts.headerPanel = [panels, history = services.history] {
            auto panel = std::make_unique<QtPupilHeaderPanel>(panels);
            panel->setNotesBrowser(
                [panels](QWidget *parent) { showNotesBrowser(panels.pupilData, panels.years, parent); });
            panel->setHistoryViewer(history);
            return panel;
        };
    if (!services.parts.frames.has(FrameSlot::AdditionalData))
        services.parts.frames.add(FrameSlot::AdditionalData, [records, reportParts, &ui] {
            return std::make_unique<TfrmAdditionalData>(records, ui, pupilListReports(reportParts, ui));
        });
    auto holder = std::make_shared<PupilWindowHolder>(
        PupilWindowHolder{pupilWindowData(ctx), tables, ctx.audit, ui, std::move(services), {}, {}, 0});
    auto show = [holder, tables, &ui](bool historic, bool vornIdLookup) {
        ShowPupilDataWindow(tables, ui, holder->launch(), historic, vornIdLookup);
    };
    actions.setHandler("acBrowse", [show] { show(false, false); });
    actions.setHandler("acLookUpVornId", [show] { show(false, true); });
    actions.setHandler(
        "acBrowseHistory", [show] { show(true, false); }, [&years, &ui] { return confirmHistoricEdit(years, ui); });
    return [holder](const graphs::PupilDrillDown &d) { return holder->chartDrillDown(d); };
}

}  // namespace tarlo::pupils
