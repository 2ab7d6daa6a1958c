#include <filesystem>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "graphs/qt/ChartScene.h"
#include "tests/graphs/ChartFixtures.h"

namespace tarlo::graphs::test {
namespace {

std::string outputDir()
{
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/graphs";
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(ChartRender, FixtureToPng)
{
    const ChartSpec spec = fixtureChart();
    const QString path = QString::fromStdString(outputDir() + "/fixture.png");
    ASSERT_TRUE(qt::saveChartPng(spec, path, QSize(800, 500)));
    qt::ChartScene scene(spec, QSizeF(800, 500));
    EXPECT_EQ(scene.marks().size(), 7u);  // 4 bar counts (the "0" is dropped) + 3 targets
}

}  // namespace
}  // namespace tarlo::graphs::test
