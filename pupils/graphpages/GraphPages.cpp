/*
 * Registers a factory for each chart page with the frame slots, all four working on one shared set
 * of options and services. Each factory holds a reference to the shared object, so it outlives
 * this call even before a page exists, and each page built takes a reference of its own.
 */
#include "pupils/graphpages/GraphPages.h"

#include "graphs/kinds/GraphsContext.h"
#include "graphs/qt/GraphDialogActions.h"
#include "pupils/PupilFrame.h"
#include "pupils/graphpages/QtChartPage.h"

namespace tarlo::pupils {

void addGraphPages(PupilFrames &frames, core::AppContext &ctx, ui::UserInterface &ui, GraphPageServices services) {
    auto shared = std::make_shared<GraphPagesShared>(graphs::pupilChartParts(ctx), ui, std::move(services));
    const std::pair<FrameSlot, ChartPageKind> pages[] = {
        {FrameSlot::CurrentDataGraph, ChartPageKind::CurrentData},
        {FrameSlot::ProgressByAspect, ChartPageKind::ProgressByAspect},
        {FrameSlot::ProgressBySubject, ChartPageKind::ProgressBySubject},
        {FrameSlot::Percentiles, ChartPageKind::Percentiles},
    };
    const graphs::qt::ProgressOptionsDialog customize = graphs::qt::progressOptionsDialog(ui);
    for (const auto &[slot, kind] : pages)
        frames.add(slot, [shared, kind = kind, customize]() -> std::unique_ptr<PupilFrame> {
            // The page keeps the shared options alive as long as it lives.
            class Page : public QtChartPage {
            public:
                Page(std::shared_ptr<GraphPagesShared> s, ChartPageKind k, graphs::qt::ProgressOptionsDialog c)
                    : QtChartPage(*s, k, std::move(c)), keep_(std::move(s)) {}

            private:
                std::shared_ptr<GraphPagesShared> keep_;
            };
            return std::make_unique<Page>(shared, kind, customize);
        });
}

}  // namespace tarlo::pupils
