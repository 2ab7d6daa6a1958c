// The data recording and checking sheet over the School demo tree: the introduction and the
// italics by information system, the lines to write on, the red unverified targets and their
// note, the columns that print, and the dispatcher's options dialog.

#include <gtest/gtest.h>

#include <QApplication>

#include "core/conversions/LevelTable.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "pupils/ShowPupilDataWindow.h"
#include "reports/defs/TfmPupilRep2.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PictureExporter.h"
#include "reports/qt/PupilReportForms.h"
#include "reports/qt/TfmPupilRep2Dialog.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/pupils/PupilTreeFixture.h"

namespace tarlo::reports {
namespace {

QApplication &app() {
    static int argc = 1;
    static char name[] = "tarlo_reports_pupil_tests";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

struct Sheet {
    pupils::test::PupilTree t;
    std::unique_ptr<core::AuditMethodScope> methodScope;
    double pupil = 0;
    Sheet() {
        app();
        // The window runs under AUD_ManualEdit, which opens the year tables of the history shown.
        methodScope =
            std::make_unique<core::AuditMethodScope>(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_ManualEdit"));
        pupils::openPupilWindowTables(t.ctx, false);
        core::TableComponent &t0 = t.ctx.dmPupilData.taMinus0;
        core::TableComponent &t1 = t.ctx.dmPupilData.taMinus(1);
        // A pupil who was here last year too.
        for (bool more = t0.first(); more && !t0.eof(); more = t0.next()) {
            pupil = t0.field("PUPIL_ID").asNumber();
            const bool linked = !t1.isEmpty() && t1.recno() != 0 && t1.field("PUPIL_ID").asNumber() == pupil;
            if (linked || t1.locate("PUPIL_ID", dbf::Value::number(pupil))) break;
        }
        // One pupil to print.
        t0.setFilter("PUPIL_ID = " + std::to_string(static_cast<long>(pupil)));
        t0.first();
    }
    core::TableComponent &current() { return t.ctx.dmPupilData.taMinus0; }
    std::vector<Page> pages(TfmPupilRep2 &form) {
        std::vector<Page> out;
        ReportPages p(form.report(), RenderTarget::Preview);
        Page page;
        while (p.next(page)) out.push_back(page);
        return out;
    }
    const TextRun *run(const Page &p, const std::string &control) {
        for (const TextRun &r : p.texts)
            if (r.control == control) return &r;
        return nullptr;
    }
};

TEST(PupilRep2, MisNoneSetsNothingInItalicsAndLeavesAnEmptyMiddleLine) {
    Sheet s;
    s.t.ctx.settings.MisSims = s.t.ctx.settings.MisCtf = false;
    s.t.ctx.settings.MisNone = true;
    TfmPupilRep2 form(s.t.ctx, {}, {});
    ASSERT_EQ(form.introLines().size(), 3u);
    EXPECT_EQ(form.introLines()[1], "");
    EXPECT_NE(form.introLines()[0].find("'Data | Basic pupil data' in Tarlo is shown in italics."), std::string::npos);
    const auto pages = s.pages(form);
    ASSERT_EQ(pages.size(), 1u);
    for (const TextRun &r : pages[0].texts) EXPECT_FALSE(r.font.italic) << r.control;
    EXPECT_NE(s.run(pages[0], "lblResultThisYear"), nullptr);
}

TEST(PupilRep2, MisSimsSetsCensusNeedsNcYearSenStatusAndClassInItalics) {
    struct Case {
        bool sims, ctf;
        bool classItalic;
    } cases[] = {{true, false, true}, {false, true, false}};
    for (const Case &c : cases) {
        Sheet s;
        s.t.ctx.settings.MisSims = c.sims;
        s.t.ctx.settings.MisCtf = c.ctf;
        s.t.ctx.settings.MisNone = false;
        PupilRep2Input in;
        in.simsActionCaption = "Copy/refresh data from SIMS";
        TfmPupilRep2 form(s.t.ctx, {}, in);
        EXPECT_EQ(form.introLines().size(), 2u);
        Report &r = form.report();
        for (const char *n : {"lblPlascNeed1", "lblPlascNeed2Value", "lblPlascNeed3", "lblNcYear", "lblNcYearValue",
                              "lblSenStatusHdg", "lblSenStatus"})
            EXPECT_TRUE(r.control(n).font.italic) << n;
        EXPECT_EQ(r.control("lblClass").font.italic, c.classItalic);
        EXPECT_EQ(r.control("lblClassValue").font.italic, c.classItalic);
        EXPECT_FALSE(r.control("lblLearnDiffValue").font.italic);
        if (c.sims)
            EXPECT_NE(form.introLines()[1].find("'File | Copy/refresh data from SIMS' menu option"), std::string::npos);
    }
}

TEST(PupilRep2, EmptyCellsCarryALineAndUnverifiedTargetsAreRed) {
    Sheet s;
    s.t.ctx.targets.CurrentTargetsOn = true;
    s.t.ctx.targets.YearAheadTargetsOn = false;
    s.current().edit();
    s.current().setField("READING", dbf::Value::blankOf(dbf::ValueType::Number));
    s.current().setField("WRITING", dbf::Value::number(10));
    s.current().setField("PLASCNEED2", dbf::Value::text(""));
    s.current().setField("TGT1_VERFD", dbf::Value::logical(true));
    s.current().setField("TGT2_VERFD", dbf::Value::logical(true));
    s.current().post();
    TfmPupilRep2 form(s.t.ctx, {}, {});
    const auto pages = s.pages(form);
    ASSERT_EQ(pages.size(), 1u);
    Report &r = form.report();
    EXPECT_TRUE(r.control("lblREADING").frame.bottom);
    EXPECT_EQ(r.control("lblREADING").text, "");
    EXPECT_FALSE(r.control("lblWRITING").frame.bottom);
    EXPECT_FALSE(r.control("lblWRITING").text.empty());
    EXPECT_TRUE(r.control("lblPlascNeed2Value").frame.bottom);
    // Both kinds verified: no note about red targets.
    EXPECT_FALSE(r.control("lblUnverifiedTargets").enabled);
    EXPECT_FALSE(pages[0].hasText(kPupilRep2UnverifiedNote));
    // Without history and year-ahead targets, columns 1, 2 and 5 print nothing; column 3 closes up.
    EXPECT_FALSE(r.control("lblResultMinus1").enabled);
    EXPECT_FALSE(r.control("lblTargetPlus2").enabled);
    EXPECT_EQ(r.control("lblResultThisYear").rect.left(), r.control("lblREADING").rect.left());
    EXPECT_LT(r.control("lblResultThisYear").rect.left(), r.control("lblTargetPlus1").rect.left());
    EXPECT_NE(s.run(pages[0], "lblPRepNameClass"), nullptr);
    const std::string dir = test::outputFolder("pupil-rep2");
    renderPageImage(pages[0], 1.0).save(QString::fromStdString(dir + "/RecordingSheet.png"));
    PupilRep2Options options;
    TfmPupilRep2Dialog dialog(options, s.t.ctx.years);
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(QString::fromStdString(dir + "/TfmPupilRep2Dialog.png"));
}

TEST(PupilRep2, HistoryColumnsPrintOnlyWithAHistoryYearAndTheTick) {
    Sheet s;
    ASSERT_GE(s.t.ctx.years.HistoryYearCount, 1);
    PupilRep2Options ticked{true};
    TfmPupilRep2 with(s.t.ctx, ticked, {});
    EXPECT_TRUE(with.showHistory());
    EXPECT_TRUE(with.report().control("lblResultMinus1").enabled);
    const auto pages = s.pages(with);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(with.report().control("lblResultMinus1").text,
              "Assessment result for Summer " + s.t.ctx.years.PreviousYear);
    EXPECT_NE(s.run(pages[0], "lblResultMinus1"), nullptr);
    // Last year's result of the same pupil.
    core::TableComponent &last = s.t.ctx.dmPupilData.taMinus(1);
    ASSERT_TRUE(last.locate("PUPIL_ID", dbf::Value::number(s.pupil)));
    const dbf::Value reading = last.field("READING");
    const int code = reading.isBlank() ? 0 : static_cast<int>(reading.asNumber());
    EXPECT_EQ(with.report().control("lblREADINGMinus1").text,
              code ? core::LevelNameOfCode(s.t.ctx.lookups.Levels, code) : "")
        << "master " << (last.master() != nullptr) << " order " << last.order();
    TfmPupilRep2 without(s.t.ctx, {}, {});
    EXPECT_FALSE(without.showHistory());
    s.t.ctx.years.HistoryYearCount = 0;
    TfmPupilRep2 none(s.t.ctx, ticked, {});
    EXPECT_FALSE(none.showHistory());
}

// The sheet's preparation asks for the options only when there is a history year to show, and a
// cancelled dialog ends the run without a sheet.
class Params : public ReportParameterAccess {
public:
    void resetFive() override {}
    std::string reportDataYear() const override { return {}; }
    std::string targetProgressKind() const override { return {}; }
};
class Services : public ReportDispatchServices {
public:
    int sheets = 0;  // forms made: each is made under the busy cursor
    std::string yearTableComponent(std::string_view) const override { return {}; }
    void unlinkYearTables() override {}
    void linkYearTables() override {}
    void setBusyCursor(bool busy) override { sheets += busy ? 1 : 0; }
    void log(const std::string &) override {}
};

TEST(PupilRep2, OptionsAskedOnlyWithAHistoryYear) {
    Sheet s;
    ::tarlo::test::ScriptedUserInterface ui;
    Params params;
    const int history = s.t.ctx.years.HistoryYearCount;
    ASSERT_GT(history, 0);
    struct Case {
        int history;
        bool ok;
        int asked, sheets;
    };
    for (const Case c : {Case{0, false, 0, 1}, Case{history, true, 1, 1}, Case{history, false, 1, 0}}) {
        s.t.ctx.years.HistoryYearCount = c.history;
        Services services;
        ReportDispatcher d(ui, params, services);
        int asked = 0;
        auto forms = std::make_shared<PupilReportForms>(s.t.ctx, ui, nullptr, nullptr, [&](PupilRep2Options &) {
            ++asked;
            return c.ok;
        });
        forms->registerForms(d);
        // No action: the sheet is made and freed without output.
        d.RunNamedReport("IndividualPupilDataRecordingSheet", "", false, true, "");
        EXPECT_EQ(asked, c.asked) << c.history << c.ok;
        EXPECT_EQ(services.sheets, c.sheets) << c.history << c.ok;
    }
    s.t.ctx.years.HistoryYearCount = history;
}

}  // namespace
}  // namespace tarlo::reports
