// The per-pupil window's Print and Save family: the form made for one output, the printer
// set-up, the three-entry save list under the page's prefix and the pupil's name, the tables
// put back on every way out, and the dispatcher's message for a form not in this version.

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "reports/common/PupilReportOutput.h"
#include "reports/document/Report.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::reports {
namespace {

// Stands in for the printer set-up: it notes the title of each report handed to it and gives back
// a preset answer, so no real dialog or printer is involved.
class RecordingPrinting : public ReportPrinting {
public:
    bool accept = true;
    std::vector<std::string> printed;
    bool printWithSetup(Report &report) override {
        // The title is noted before the answer is returned, so a refused set-up still leaves one
        // entry.
        printed.push_back(report.title);
        return accept;
    }
};

// One test's surroundings. The hooks and the form maker append to the same list, so comparing
// calls checks their order as well as their presence. Members initialise in declaration order,
// which is why ui, printing and calls stand above services. The hooks capture this, so a Family
// must stay where it was built.
struct Family {
    ::tarlo::test::ScriptedUserInterface ui;
    RecordingPrinting printing;
    std::vector<std::string> calls;
    int formsMade = 0;
    PupilOutputServices services{ui, printing, "", [this] { calls.push_back("hold"); },
                                 [this] { calls.push_back("release"); }};

    // The returned output's form maker also captures this, so it must not outlive the Family it
    // came from.
    PupilOutput member(const char *prefix = kPrefixNotes) {
        PupilOutput o;
        o.reportName = "PupilNotesReport";
        o.fileNamePrefix = prefix;
        o.makeForm = [this] {
            ++formsMade;
            calls.push_back("make");
            auto r = test::classListReport(3, 10);
            r->title = "Notes report for Amy Brown";
            return std::make_unique<PlainPupilReportForm>(std::move(r));
        };
        return o;
    }
};

TEST(PupilReportOutput, PrintMakesTheFormShowsTheSetUpAndPutsTheTablesBack) {
    // Accepting and refusing differ only in the outcome: release must follow make either way.
    for (bool accept : {true, false}) {
        Family f;
        f.printing.accept = accept;
        const auto r = runPupilOutput(PupilOutputAction::Print, f.member(), "Amy", "Brown", f.services);
        EXPECT_EQ(r.outcome, accept ? PupilOutputOutcome::Done : PupilOutputOutcome::Cancelled);
        EXPECT_EQ(f.printing.printed, std::vector<std::string>{"Notes report for Amy Brown"});
        EXPECT_EQ(f.calls, (std::vector<std::string>{"hold", "make", "release"}));
        // Print asks for no file name.
        EXPECT_TRUE(f.ui.asked().empty());
    }
}

TEST(PupilReportOutput, AFormThatFailsStillPutsTheTablesBack) {
    Family f;
    PupilOutput o = f.member();
    // The return type is spelled out because a body that only throws would otherwise deduce void.
    // The call is noted before the throw, so the list proves that release ran after the failure.
    o.makeForm = [&f]() -> std::unique_ptr<PupilReportForm> {
        f.calls.push_back("make");
        throw std::runtime_error("engine error");
    };
    EXPECT_THROW(runPupilOutput(PupilOutputAction::Print, o, "Amy", "Brown", f.services), std::runtime_error);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"hold", "make", "release"}));
}

TEST(PupilReportOutput, AMemberWithoutItsFormIsAProgrammingErrorThatTouchesNothing) {
    for (auto action : {PupilOutputAction::Print, PupilOutputAction::Save}) {
        Family f;
        // makeForm is left unset. The empty call list below means the check has to come before the
        // hold hook, for both actions.
        PupilOutput o;
        o.reportName = "IndividualPupilPLevelGraph";
        o.fileNamePrefix = kPrefixCurrentDataGraph;
        EXPECT_THROW(runPupilOutput(action, o, "Amy", "Brown", f.services), std::logic_error);
        EXPECT_TRUE(f.ui.messages().empty());
        EXPECT_TRUE(f.calls.empty());
        EXPECT_TRUE(f.printing.printed.empty());
    }
}

TEST(PupilReportOutput, SaveOffersTheThreeEntryListInSavedReportsUnderThePrefixAndName) {
    const std::string dir = test::outputFolder("pupil-output-save");
    // Filter indexes count from 1. Entry 1 adds .pdf to a bare name, entry 2 adds a page number
    // and the extension, giving Brown1.svg, and entry 3 keeps a typed .rtf without doubling it.
    struct Case {
        int filterIndex;
        std::string file;     // as the user typed it
        std::string written;  // what must exist
    } cases[] = {
        {1, "TARLO notes for Amy Brown", "TARLO notes for Amy Brown.pdf"},
        {2, "TARLO notes for Amy Brown", "TARLO notes for Amy Brown1.svg"},
        {3, "TARLO notes for Amy Brown.rtf", "TARLO notes for Amy Brown.rtf"},
    };
    for (const Case &c : cases) {
        Family f;
        f.services.savedReportsFolder = dir;
        // The answer must be queued before the run that uses it.
        f.ui.answerFile(ui::FileAnswer{dir + "/" + c.file, c.filterIndex});
        const auto r = runPupilOutput(PupilOutputAction::Save, f.member(), "Amy", "Brown", f.services);
        EXPECT_EQ(r.outcome, PupilOutputOutcome::Done) << c.filterIndex;
        // Stops the test here if nothing was asked, since front() on an empty list is undefined.
        ASSERT_FALSE(f.ui.asked().empty());
        const ui::FileChoice &asked = f.ui.asked().front().file;
        EXPECT_EQ(asked.folder, dir);
        EXPECT_EQ(asked.fileName, "TARLO notes for Amy Brown");
        // Label and pattern pairs, whose order must match the indexes in the cases: the second
        // pair is SVG, chosen by index 2.
        EXPECT_EQ(
            asked.filter,
            "Adobe PDF Files (*.pdf)|*.pdf|SVG Pictures, one per page (*.svg)|*.svg|Rich Text Format (*.rtf)|*.rtf");
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/" + c.written))) << c.written;
        EXPECT_EQ(f.calls, (std::vector<std::string>{"hold", "make", "release"}));
    }
    // Left in the shared folder by the first case.
    const std::string pdf = dir + "/TARLO notes for Amy Brown.pdf";
    EXPECT_GE(test::pdfPages(pdf), 1);
    EXPECT_FALSE(test::pdfText(pdf).empty());
}

TEST(PupilReportOutput, CancellingTheSaveDialogWritesNothing) {
    Family f;
    f.services.savedReportsFolder = test::outputFolder("pupil-output-cancel");
    // No value stands for the user cancelling.
    f.ui.answerFile(std::nullopt);
    const auto r =
        runPupilOutput(PupilOutputAction::Save, f.member(kPrefixEndOfYearReport), "Amy", "Brown", f.services);
    EXPECT_EQ(r.outcome, PupilOutputOutcome::Cancelled);
    EXPECT_EQ(f.ui.asked().front().file.fileName, "TARLO 'end of year' progress report for Amy Brown");
    EXPECT_EQ(f.calls.back(), "release");
}

TEST(PupilReportOutput, TheEndOfYearReportSavesUnderItsNameInSavedReports) {
    // QFile::copy does not overwrite, so the copy below fails if copy.pdf is already in this
    // folder.
    const std::string dir = test::outputFolder("pupil-output-end-of-year");
    Family f;
    f.services.savedReportsFolder = dir;
    const std::string proposed = "TARLO 'end of year' progress report for Amy Brown";
    // The user keeps the proposed name in the proposed folder.
    f.ui.answerFile(ui::FileAnswer{dir + "/" + proposed, 1});
    const auto r =
        runPupilOutput(PupilOutputAction::Save, f.member(kPrefixEndOfYearReport), "Amy", "Brown", f.services);
    EXPECT_EQ(r.outcome, PupilOutputOutcome::Done);
    EXPECT_EQ(f.ui.asked().front().file.fileName, proposed);
    // The result carries the path with the added extension, not the name as typed.
    EXPECT_EQ(r.path, dir + "/" + proposed + ".pdf");
    // pdfinfo reads it back (under a name without the quotes the shell would take).
    ASSERT_TRUE(QFile::copy(QString::fromStdString(r.path), QString::fromStdString(dir + "/copy.pdf")));
    EXPECT_GE(test::pdfPages(dir + "/copy.pdf"), 1);
}

TEST(PupilReportOutput, EvidencePrefixNamesTheYearOrAllYears) {
    EXPECT_EQ(evidenceFileNamePrefix(core::Year(2011)), "TARLO Evidence for 2011 for ");
    // A default-made Year selects the all-years wording. Both prefixes end in a space so the
    // pupil's name can follow directly.
    EXPECT_EQ(evidenceFileNamePrefix(core::Year()), "TARLO Evidence for All Years for ");
}

}  // namespace
}  // namespace tarlo::reports
