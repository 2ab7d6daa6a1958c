// Moving through the pupils in the per-pupil window: one PageDown, with the earlier year tables
// following the pupil, the header, needs and list panels, the caption and the current-year tab
// redrawn and painted, on a 5,000-pupil LA tree with 16 earlier years. The window's frames are
// stand-ins that only show a label, so the figure is the window's own share of a move.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "core/pupildata/PupilChecks.h"
#include "core/ui/UserInterface.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "pupils/ShowPupilDataWindow.h"
#include "pupils/TfmData2.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "pupils/PupilContext.h"

namespace {

using namespace tarlo;

class LabelFrame : public pupils::PupilFrame {
public:
    LabelFrame() : label_(new QLabel(QStringLiteral("frame"))) {}
    ~LabelFrame() override {
        if (label_ && !label_->parent()) delete label_;
    }
    void initialise(pupils::PupilWindowHost &) override {}
    void prepare(const pupils::PupilWindowModes &) override {}
    void showTab(int, pupils::YearPage) override {}
    void refresh() override { label_->setText(QString::number(++refreshes_)); }
    void release() override {}
    QWidget *widget() override { return label_; }

private:
    QPointer<QLabel> label_;
    int refreshes_ = 0;
};

void PageDownInThePupilWindowLa5000(benchmark::State &state) {
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tarlo_bench";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);  // kept for the other Qt benchmarks of the run
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("another benchmark made a GUI application without widgets");
        return;
    }

    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    options.type = mkdemo::InstallType::La;
    options.pupils = 5000;
    options.historyYears = 16;
    options.year = 2016;  // slots reach back to 2000 at most, so 16 earlier years need 2016
    core::AppContext ctx(bench::writeTree(dir, options));
    bench::SilentUserInterface ui{"the window"};
    shell::MainFormStartup startup(ctx, ui, bench::startupOptions(dir));
    if (!startup.FormCreate()) {
        state.SkipWithError(("start-up refused: " + startup.startupError()).c_str());
        return;
    }
    if (ctx.years.HistoryYearCount != 16) {
        state.SkipWithError("the tree does not reach 16 years back");
        return;
    }
    ctx.user.CurrentUserRole = "Administrator";
    ctx.audit.CurrentAuditMethod = 1;  // AUD_ManualEdit, as the action's frame sets it
    // The school with the first pupil of the register's order.
    {
        core::TableComponent &current = ctx.dmPupilData.taMinus0;
        current.open();
        current.setOrder("SCHOOL_NUM");
        current.first();
        ctx.installation.SchoolNumber = core::fieldText(current.field("SCHOOL_NUM"));
        current.close();
    }
    pupils::openPupilWindowTables(pupils::pupilWindowTables(ctx), false);

    pupils::PupilWindowParts parts;
    parts.listPanel = [&] { return std::make_unique<pupils::QtPupilListPanel>(pupils::pupilPanelsData(ctx), ui); };
    parts.headerPanel = [&] { return std::make_unique<pupils::QtPupilHeaderPanel>(pupils::pupilPanelsData(ctx)); };
    for (int s = 0; s < pupils::kFrameSlotCount; ++s)
        parts.frames.add(static_cast<pupils::FrameSlot>(s), [] { return std::make_unique<LabelFrame>(); });
    pupils::TfmData2 window(pupils::pupilWindowData(ctx), ui, std::move(parts), startup.pupilDataHandlers());
    pupils::PupilWindowModes modes;
    modes.PupilDataAccess = "Edit";
    window.showWithModes(modes);
    window.activateWindow();
    QApplication::processEvents();

    core::TableComponent &current = ctx.dmPupilData.taMinus0;
    for (auto _ : state) {
        if (current.eof() || current.recno() == 0 || state.iterations() % 200 == 0) {
            state.PauseTiming();
            window.logic().listPanel().page(pupils::PagingKey::First);
            QApplication::processEvents();
            state.ResumeTiming();
        }
        window.logic().listPanel().page(pupils::PagingKey::Next);
        window.repaint();
        QApplication::processEvents();
    }
    window.reject();
    core::CloseAllDataModules(core::dataModuleSet(ctx));
}

}  // namespace

BENCHMARK(PageDownInThePupilWindowLa5000)->Unit(benchmark::kMillisecond)->Iterations(200);
