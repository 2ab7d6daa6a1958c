// The evidence browser's panels: 40 items (thumbnails, sounds, documents, a missing file) painted
// after a refresh, so that every type text and picture is read afresh.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <filesystem>
#include <fstream>
#include <vector>

#include "BenchSupport.h"
#include "core/AppContext.h"
#include "pupils/evidence/EvidenceItemPainter.h"

namespace {

using namespace tarlo;

// Everything up to the loop is untimed setup: files of each kind go into a scratch folder and the
// items refer to them by bare name. The timed part paints all 40 panels down one tall image.
void BrowserPanelsOverFortyItems(benchmark::State &state) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does. Being
    // static, they and the application are made once, even when the library calls this function
    // again.
    static int argc = 1;
    static char name[] = "tarlo_bench";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);

    bench::ScratchDir dir;
    core::AppContext ctx;
    ctx.folders.EvidenceFolder = dir.file("Evidence");
    ctx.folders.ThumbnailsFolder = dir.file("Thumbnails");
    std::filesystem::create_directories(ctx.folders.EvidenceFolder);
    std::filesystem::create_directories(ctx.folders.ThumbnailsFolder);
    // Only .jpg and .wav are listed, so the .txt items match neither list.
    ctx.lookups.ImageExtensions = {".jpg=JPEG Image"};
    ctx.lookups.AudioExtensions = {".wav=WAV Audio"};
    std::vector<pupils::evidence::EvidenceItem> items;
    QImage photo(800, 600, QImage::Format_RGB888);
    photo.fill(QColor(0x40, 0x90, 0x40));
    QImage thumb(60, 45, QImage::Format_RGB888);
    thumb.fill(QColor(0x40, 0x90, 0x40));
    for (int i = 0; i < 40; ++i) {
        pupils::evidence::EvidenceItem item;
        item.summary = "Item of evidence number " + std::to_string(i);
        const std::string stem = "1234_" + std::to_string(i);
        // Over 40 items this gives 20 pictures with thumbnails, 5 sounds, 5 texts and 10 missing
        // files. For example, 2 is a .wav, 6 a .txt and 7 a .jpg that is never written.
        switch (i % 4) {
        case 0:
        case 1:
            item.fileName = stem + ".jpg";
            item.thumbnail = stem + ".bmp";
            photo.save(QString::fromStdString(ctx.folders.EvidenceFolder + "/" + item.fileName));
            thumb.save(QString::fromStdString(ctx.folders.ThumbnailsFolder + "/" + item.thumbnail), "BMP");
            break;
        case 2:
            item.fileName = stem + (i % 8 == 2 ? ".wav" : ".txt");
            // The temporary stream closes at the end of this statement, so the file is complete
            // before painting starts.
            std::ofstream(ctx.folders.EvidenceFolder + "/" + item.fileName) << "content";
            break;
        default: item.fileName = stem + ".jpg"; break;  // missing
        }
        items.push_back(item);
    }
    pupils::evidence::EvidenceItemPainter painter(ctx.folders, ctx.lookups);
    QImage canvas(pupils::evidence::kBrowserPanelWidth, pupils::evidence::kBrowserPanelHeight * 40,
                  QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter outlives the iterations, so without this later ones could reuse what the
        // first had read.
        painter.clearCache();
        QPainter p(&canvas);
        for (int i = 0; i < 40; ++i)
            painter.paintBrowserPanel(p,
                                      QRect(0, i * pupils::evidence::kBrowserPanelHeight,
                                            pupils::evidence::kBrowserPanelWidth,
                                            pupils::evidence::kBrowserPanelHeight),
                                      items[static_cast<std::size_t>(i)], i == 0, QApplication::palette());
        // Painting is finished before the pixels are handed to the benchmark library.
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

}  // namespace

// With no fixed iteration count, the library picks one and may repeat the whole setup while doing
// so.
BENCHMARK(BrowserPanelsOverFortyItems)->Unit(benchmark::kMillisecond);
