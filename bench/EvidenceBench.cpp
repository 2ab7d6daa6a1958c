// Adding a 4000 x 3000 photograph as an item of evidence on a School tree: the picture read, the
// 800-pixel JPEG and the 60-pixel thumbnail made, the identifier taken from Counter.dbf under its
// lock, both files written and the row posted. Target: under 1.5 s an item.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/SilentUserInterface.h"
#include "core/tables/TableUtilities.h"
#include "pupils/evidence/Evidence.h"
#include "pupils/evidence/EvidenceMedia.h"
#include "tests/shell/StartupTestSupport.h"
#include "pupils/evidence/EvidenceContext.h"

namespace {

using namespace tarlo;
namespace ev = pupils::evidence;

// Shapes under a fine noise, so that the JPEG coder has as much to do as with a photograph.
QImage photograph(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    std::minstd_rand rng(7);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = static_cast<int>(rng() % 24);
            line[x] = qRgb((x * 255 / w + n) & 0xff, (y * 255 / h + n) & 0xff, (128 + n) & 0xff);
        }
    }
    QPainter p(&image);
    p.setBrush(QColor(240, 200, 40));
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    return image;
}

void AddA4000x3000PhotographAsEvidence(benchmark::State &state) {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tarlo_bench";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);  // kept for the other Qt benchmarks of the run
    }
    shell::test::StartupTree tree(mkdemo::InstallType::School, 12);
    core::AppContext ctx(tree.app());
    bench::SilentUserInterface ui("adding evidence");
    {
        shell::MainFormStartup startup(ctx, ui, tree.startupOptions());
        if (!startup.FormCreate()) {
            state.SkipWithError("the tree did not start");
            return;
        }
    }
    core::CloseAllDataModules(core::dataModuleSet(ctx));
    const std::string source = tree.box.at("Photograph.jpg");
    photograph(4000, 3000).save(QString::fromStdString(source), "JPG", 90);
    core::TableComponent &pupils = ctx.dmPupilData.taMinus0;
    core::TableComponent &evidence = ctx.dmPupilData.taEvidence;
    pupils.open();
    pupils.first();
    evidence.open();
    ev::QtEvidenceMedia media;
    for (auto _ : state) {
        if (!ev::appendNewEvidenceRow(ev::evidenceParts(ctx), ui, evidence, ctx.years.yearText(),
                                      pupils.field("PUPIL_ID").asNumber(), source)) {
            state.SkipWithError("the row was refused");
            return;
        }
        ev::Evidence item(ev::evidenceParts(ctx), ui, ev::EvidenceMode::Add, ctx.years.yearText(), evidence, source);
        item.setPrepared(media.prepare(ctx.lookups, source));
        item.setAspectTicked(0, true);
        if (!item.saveAndClose()) {
            state.SkipWithError("the item was not saved");
            return;
        }
    }
    core::CloseAllDataModules(core::dataModuleSet(ctx));
}
BENCHMARK(AddA4000x3000PhotographAsEvidence)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
