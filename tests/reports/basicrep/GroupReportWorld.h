#pragma once
// A small SYN school for the group reports' printed values: five pupils of year group 5 in two
// classes, both sexes, codes per aspect for last year's result, this year's result and this and
// next summer's targets, all written by the test so that every printed figure can be worked out
// here from the codes. The reports run as the program runs them: the group report window's
// choices made as a person makes them, its Report button (the index of the pupils it reads), the
// program's report dispatcher, and the form saved to PDF and read back by pdftotext (pictures of
// page 1 in test-output/reports).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisContext.h"
#include "analysis/ComparisonPoints.h"
#include "core/AppContext.h"
#include "core/table/ReportTable.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmBasicRep.h"
#include "reports/defs/TfmCategoryChangeReport.h"
#include "reports/defs/TfmMovementReport.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/dispatch/ProgramReports.h"
#include "reports/document/PageModel.h"
#include "reports/document/ReportLayout.h"
#include "reports/groupreport/GroupReportContext.h"
#include "reports/groupreport/MovementReport.h"
#include "reports/groupreport/MovementReportDialog.h"
#include "reports/groupreport/RepSpec.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "TarloTestPaths.h"

namespace tarlo::reports::test {

using analysis::test::SynExtras;
using analysis::test::SynPupil;
using analysis::test::SynTree;
using analysis::test::synLevelName;

inline constexpr int kAspects = 26;
// The shipped aspects in their order: result field and target prefix.
inline const std::array<std::pair<const char *, const char *>, kAspects> kFields = {{
    {"READING", "READ"},      {"WRITING", "WRITE"},   {"SPEAKING", "SPEAK"},   {"LISTENING", "LISTEN"},
    {"NUMBER", "NUMBER"},     {"USING", "USING"},     {"SHAPE", "SHAPE"},      {"DATA", "DATA"},
    {"SCIENQRY", "SCIENQ"},   {"LIFEPROC", "LIFE"},   {"MATERIALS", "MATLS"},  {"PHYSPROC", "PHYS"},
    {"ART", "ART"},           {"CITIZEN", "CITZN"},   {"DESIGN", "DESIGN"},    {"GEOGRAPHY", "GEOG"},
    {"HISTORY", "HIST"},      {"ICT", "ICT"},         {"MFL", "MFL"},          {"MUSIC", "MUSIC"},
    {"PE", "PE"},             {"PSHE", "PSHE"},       {"RE", "RE"},            {"INTERACT", "INTER"},
    {"INDEPEND", "INDEP"},    {"ATTENTION", "ATTEN"},
}};

// A pupil's codes by aspect: last year's result, this year's result, this summer's and next
// summer's targets (0: none).
struct Pupil {
    const char *surname, *forename, *cls, *sex;
    std::array<int, kAspects> last{}, result{}, target{}, yearAhead{};
    std::string name() const { return std::string(surname) + ", " + forename; }
};

// Five pupils in two classes (names in class order): Ann meets every target; Bo misses most and
// falls back in every fifth aspect; Cy exceeds his and rises three points in every third; Di has
// no results this year in personal and social development and targets in every other aspect only;
// Ed has no targets and no record last year. Next summer's targets go up and down by turns.
inline std::vector<Pupil> pupils() {
    std::vector<Pupil> out;
    auto add = [&](Pupil p, auto last, auto result, auto target) {
        for (int i = 0; i < kAspects; ++i) {
            p.last[std::size_t(i)] = last(i);
            p.result[std::size_t(i)] = result(i);
            p.target[std::size_t(i)] = target(i);
            // Next summer's targets: up one, down one, up three or four by turns where there is a
            // target this summer.
            const int step[4] = {1, -1, 3, 4};
            p.yearAhead[std::size_t(i)] = target(i) ? target(i) + step[(i + int(out.size())) % 4] : 0;
        }
        out.push_back(p);
    };
    add({"Able", "Ann", "4B", "F"}, [](int i) { return 4 + i % 3; }, [](int i) { return 5 + i % 3; },
        [](int i) { return 5 + i % 3; });
    add({"Bell", "Bo", "4B", "M"}, [](int) { return 6; }, [](int i) { return i % 5 ? 6 + i % 2 : 4 + i % 2; },
        [](int) { return 7; });
    add({"Cole", "Cy", "4A", "M"}, [](int i) { return 5 + i % 4; }, [](int i) { return 7 + i % 4 + (i % 3 == 0); },
        [](int i) { return 6 + i % 4; });
    add({"Dunn", "Di", "4A", "F"}, [](int i) { return 3 + i % 5; }, [](int i) { return i >= 23 ? 0 : 4 + i % 5; },
        [](int i) { return i % 2 ? 0 : 5 + i % 3; });
    add({"Eade", "Ed", "4A", "M"}, [](int) { return 0; }, [](int i) { return 8 + i % 2; }, [](int) { return 0; });
    return out;
}

inline const Pupil &pupilNamed(const std::vector<Pupil> &all, const std::string &surname) {
    for (const Pupil &p : all)
        if (surname == p.surname) return p;
    throw std::runtime_error("no pupil " + surname);
}

inline std::vector<SynPupil> synPupils(const std::vector<Pupil> &records) {
    std::vector<SynPupil> out;
    for (const Pupil &p : records) {
        SynPupil s;
        s.surname = p.surname;
        s.forename = p.forename;
        s.cls = p.cls;
        s.sex = p.sex;
        s.yearGroup = 5;
        for (int i = 0; i < kAspects; ++i) {
            const auto [result, prefix] = kFields[std::size_t(i)];
            if (p.last[std::size_t(i)]) s.codes[1][result] = p.last[std::size_t(i)];
            if (p.result[std::size_t(i)]) s.codes[0][result] = p.result[std::size_t(i)];
            if (p.target[std::size_t(i)]) s.codes[0][std::string(prefix) + "_T1"] = p.target[std::size_t(i)];
            if (p.yearAhead[std::size_t(i)]) s.codes[0][std::string(prefix) + "_T2"] = p.yearAhead[std::size_t(i)];
        }
        out.push_back(s);
    }
    return out;
}

// The level name of a code; nothing for none.
inline std::string levelName(int code) { return code ? synLevelName(code) : std::string(); }

// Two decimals with a sign, a half away from nought; no change is "0.00".
inline std::string signedTwoDecimals(double v) {
    const double rounded = std::round(v * 100) / 100;
    if (rounded == 0) return "0.00";
    char b[32];
    std::snprintf(b, sizeof b, "%+.2f", rounded);
    return b;
}

inline std::string outputFolder() {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    std::filesystem::create_directories(dir);
    return dir;
}

// Saves a report to PDF (and a picture of its first page) and gives back what pdftotext reads.
inline std::string savedPdf(Report &report, const std::string &name) {
    const std::string pdf = outputFolder() + "/" + name + ".pdf";
    std::filesystem::remove(pdf);
    {
        ReportLayout layout(report, RenderTarget::File);
        EXPECT_TRUE(layout.start());
        PdfExporter().write(layout, pdf, {report.title, {}});
    }
    ::tarlo::test::runCommand("pdftoppm -png -r 80 -f 1 -l 1 '" + pdf + "' '" + outputFolder() + "/" + name + "'");
    return ::tarlo::test::pdfText(pdf);
}

// Cells printed one after another on one line, at least a blank apart (empty cells print nothing).
inline std::regex onOneLine(const std::vector<std::string> &cells) {
    std::string pattern;
    for (const std::string &c : cells)
        if (!c.empty()) pattern += (pattern.empty() ? "(^|\\s)" : " +") + regexQuoted(c);
    return std::regex(pattern + "($|\\s)");
}

inline constexpr FooterTime kPrintedAt{2011, 6, 1, 9, 30, 0};

// What a report printed: the table its form laid out and the text of its saved PDF.
struct Printed {
    std::string name, subject;
    GroupReportRequest request;
    table::ReportTable table;
    std::string text;
    std::vector<Page> pages;
};

// The pupils a data manager reports on and how: everyone, grouped by class, boys and girls apart,
// and one class only ("Class =" 4A).
struct Scope {
    const char *name;
    bool byClass = false, bySex = false;
    const char *onlyClass = nullptr;
    const char *filterText;
};

inline const std::vector<Scope> &windowScopes() {
    static const std::vector<Scope> scopes = {
        {"all", false, false, nullptr, "for all pupils"},
        {"by-class", true, false, nullptr, "for all pupils"},
        {"by-sex", false, true, nullptr, "for all pupils"},
        {"class-4a", false, false, "4A", "for Class 4A"},
    };
    return scopes;
}

// The order in which the window's index hands the scope's pupils to the report: girls before
// boys when apart, then by class when grouped, then by name; each inner list is one group.
inline std::vector<std::vector<const Pupil *>> groupsOf(const Scope &s, const std::vector<Pupil> &all) {
    std::vector<const Pupil *> in;
    for (const Pupil &p : all)
        if (!s.onlyClass || std::string(p.cls) == s.onlyClass) in.push_back(&p);
    auto key = [&](const Pupil *p) {
        return std::string(s.bySex ? p->sex : "") + "|" + (s.byClass ? p->cls : "") + "|" + p->surname;
    };
    std::sort(in.begin(), in.end(), [&](const Pupil *a, const Pupil *b) { return key(a) < key(b); });
    std::vector<std::vector<const Pupil *>> out;
    std::string group = "\x01";
    for (const Pupil *p : in) {
        const std::string g = key(p).substr(0, key(p).rfind('|'));
        if (g != group) out.emplace_back(), group = g;
        out.back().push_back(p);
    }
    return out;
}

// The heading a group of groupsOf prints over its pupils ("Girls only" on each sex's pages,
// "Class 4A" inline); empty without grouping.
inline std::string groupHeading(const Scope &s, const Pupil &first) {
    if (s.bySex) return std::string(first.sex) == "F" ? "Girls only" : "Boys only";
    if (s.byClass) return std::string("Class ") + first.cls;
    return {};
}

// Whether each text stands in the PDF's text after the one before it.
inline void expectInOrder(const std::string &text, const std::vector<std::string> &texts, const std::string &pdfName) {
    std::size_t at = 0;
    for (const std::string &t : texts) {
        if (t.empty()) continue;
        const std::size_t found = text.find(t, at);
        EXPECT_NE(found, std::string::npos) << t << " after position " << at << " in " << pdfName << ":\n" << text;
        if (found != std::string::npos) at = found + t.size();
    }
}

// The school's tree with the program's report dispatcher; each report form the dispatcher makes
// is saved to PDF where the program would preview it.
class GroupReportWorld {
public:
    explicit GroupReportWorld(std::vector<SynPupil> records, const SynExtras &extras = {})
        : t(std::move(records), extras), programs_(t.ctx, t.ui) {
        t.ctx.targets.CurrentTargetsOn = t.ctx.targets.YearAheadTargetsOn = true;
        t.ctx.analysis.BasisNeedSetting = 0;
        ReportDispatcher &d = programs_.dispatcher();
        d.registerForm<BasicReportRequest>("TfmBasicRep", [this](const BasicReportRequest &call) {
            const BasicRepParts parts = basicRepParts(t.ctx);
            BasicRepRequest request = basicRepRequestFrom(parts, call);
            const BasicRepData data = basicRepDataFor(parts, request, call.yearTable);
            auto form = std::make_shared<TfmBasicRep>(parts, std::move(request), data, BasicRepChecks{},
                                                      [] { return kPrintedAt; });
            return saving(call, [form]() -> Report & { return form->report(); },
                          [form]() -> const table::ReportTable & { return form->table(); });
        });
        d.registerForm<GroupFormRequest>("TfmCategoryChangeReport", [this](const GroupFormRequest &call) {
            auto form = std::make_shared<TfmCategoryChangeReport>(basicRepParts(t.ctx), call.group,
                                                                  [] { return kPrintedAt; });
            return saving(call, [form]() -> Report & { return form->report(); },
                          [form]() -> const table::ReportTable & { return form->table(); });
        });
        // The progress analysis report: its options dialog answered by `movementChoices`, then
        // CompData.dbf built for the window's pupils as the program prepares it.
        d.registerForm<MovementReportRequest>(
            "TfmMovementReport",
            ReportFormRegistration<MovementReportRequest>{
                [this](MovementReportRequest &r) {
                    movementDialog = std::make_unique<groupreport::MovementReportDialog>(
                        t.ui, analysis::YearChoiceList(t.ctx.years, t.ctx.targets));
                    if (movementChoices) movementChoices(*movementDialog);
                    return groupreport::PrepareMovementReport(groupreport::movementReportParts(t.ctx), t.ui,
                                                              *movementDialog, r);
                },
                [this](const MovementReportRequest &r) {
                    auto form = std::make_shared<TfmMovementReport>(
                        movementReportInputs(analysis::compDataParts(t.ctx), r.group.basisNeed, r),
                        t.ctx.dmTemporary.taCompData);
                    return saving(r, [form]() -> Report & { return form->report(); },
                                  [form]() -> const table::ReportTable & { return form->table(); });
                }});
    }

    ReportDispatcher &dispatcher() { return programs_.dispatcher(); }
    // What the user does in the progress analysis report's options dialog before OK.
    std::function<void(groupreport::MovementReportDialog &)> movementChoices;
    std::unique_ptr<groupreport::MovementReportDialog> movementDialog;

    // Reports | Reports and graphs about groups of pupils: the report tables opened as the
    // program opens them, the report of `kind` chosen, `choose` makes the other choices, then the
    // scope's, then Report. The reports printed on the way, each saved as `pdfName` (with a
    // number after the first).
    std::vector<Printed> fromWindow(int kind, const Scope &s, const std::string &pdfName,
                                    const std::function<void(groupreport::RepSpec &)> &choose = {}) {
        pdfName_ = pdfName;
        printed_.clear();
        ContextReportTables tables(reportTableParts(t.ctx), t.ui);
        EXPECT_TRUE(tables.open());
        groupreport::RepSpecServices services;
        services.runReport = [this](const std::string &name, const std::string &subject,
                                    const GroupReportRequest &request) {
            dispatcher().RunNamedReport(name, subject, false, request, "Preview");
        };
        groupreport::RepSpec window(groupreport::groupReportParts(t.ctx), t.ui, choices_, services);
        window.FormCreate("");
        window.FormShow();
        const auto &nodes = window.reportNodes();
        const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const auto &n) { return n.kind == kind; });
        EXPECT_NE(node, nodes.end()) << "kind " << kind;
        if (node != nodes.end()) window.cbReportSelectionChange(int(node - nodes.begin()));
        if (choose) choose(window);
        if (s.onlyClass) {
            window.cbFilterDescriptionChange(groupreport::kFilterClassEquals);
            const auto &items = window.condition1Items();
            const auto it = std::find(items.begin(), items.end(), s.onlyClass);
            EXPECT_NE(it, items.end()) << s.onlyClass;
            window.cbCondition1Change(int(it - items.begin()));
        }
        if (s.byClass) {
            const auto items = window.groupItems();
            const auto it = std::find(items.begin(), items.end(), "Class");
            EXPECT_NE(it, items.end());
            window.cbGroupConditionChange(int(it - items.begin()));
        }
        if (s.bySex) {
            // The progress analysis report offers boys and girls apart as its "Gender" grouping.
            if (window.groupBySexEnabled()) {
                window.chkGroupBySexClick(true);
            } else {
                const auto items = window.groupItems();
                const auto it = std::find(items.begin(), items.end(), "Gender");
                EXPECT_NE(it, items.end());
                window.cbGroupConditionChange(int(it - items.begin()));
            }
        }
        window.bbReportClick();
        window.FormClose();
        tables.closeAll();
        return std::move(printed_);
    }

    // The reports `run` has the dispatcher print, each saved as `pdfName` (with a number after the
    // first).
    std::vector<Printed> printedBy(const std::function<void()> &run, const std::string &pdfName) {
        pdfName_ = pdfName;
        printed_.clear();
        run();
        return std::move(printed_);
    }

    SynTree t;

    // The form the dispatcher hands back for a report: saved to PDF where the program previews it.
    std::unique_ptr<ReportForm> saving(const ReportRequest &call, std::function<Report &()> report,
                                       std::function<const table::ReportTable &()> table) {
        struct Saving : ReportForm {
            GroupReportWorld *world;
            ReportRequest call;
            std::function<Report &()> report;
            std::function<const table::ReportTable &()> table;
            void preview() override {
                const std::size_t n = world->printed_.size();
                const std::string name = world->pdfName_ + (n ? "-" + std::to_string(n + 1) : std::string());
                Printed out{call.name, call.parameter, call.group, table ? table() : table::ReportTable{}, {}, {}};
                // The pages as laid out (what the preview and the PDF draw), then the PDF.
                {
                    ReportLayout layout(report(), RenderTarget::Preview);
                    Page p;
                    while (layout.next(p)) out.pages.push_back(std::move(p));
                }
                out.text = savedPdf(report(), name);
                world->printed_.push_back(std::move(out));
            }
            void print() override { preview(); }
        };
        auto form = std::make_unique<Saving>();
        form->world = this;
        form->call = call;
        form->report = std::move(report);
        form->table = std::move(table);
        return form;
    }

private:

    ProgramReports programs_;
    groupreport::RepSpecChoices choices_;
    std::string pdfName_;
    std::vector<Printed> printed_;
};

}  // namespace tarlo::reports::test
