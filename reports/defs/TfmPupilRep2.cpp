#include "reports/defs/TfmPupilRep2.h"

#include <array>

#include "core/audit/AutoTargets.h"
#include "core/base/CursorReading.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TdmPupilData.h"
#include "reports/common/ReportHeading.h"

namespace tarlo::reports {

std::string showHistoricCaption(const core::YearGlobals &years) {
    return "Show results for " + years.yearText(-1) + " and targets for " + years.yearText() + " set in " +
           years.yearText(-1);
}

PupilRep2Input pupilRep2Input(const PupilReportParts &parts) {
    PupilRep2Input in;
    in.fullSystemTitle = parts.years.fullSystemTitle();
    in.footer = footerContextFrom(parts.user, parts.installation, parts.years);
    return in;
}

namespace {

// The aspect table: a group heading before the aspects it names (with its note), then rows.
struct GroupHeading {
    int firstAspect;
    const char *text;
};
constexpr GroupHeading kGroups[] = {
    {0, "Language and Literacy"}, {4, "Mathematics"}, {8, "Science"},
    {12, "Foundation subjects"},  {21, "PSHE"},       {22, "Religious Education"},
    {23, "Personal and Social"},
};
constexpr int kHandlingData = 7;

constexpr double kRowHeight = 16;
constexpr double kNameWidth = 200;
constexpr double kColumnLeft = 214;
constexpr double kColumnWidth = 98;
constexpr double kHeadingHeight = 44;

const char *const kColumnHeadings[] = {"lblResultMinus1", "lblTargetMinus1", "lblResultThisYear", "lblTargetPlus1",
                                       "lblTargetPlus2"};

std::string cellName(const std::string &field, int column) {
    switch (column) {
    case 1: return "lbl" + field + "Minus1";
    case 2: return "lbl" + field + "T0";
    case 3: return "lbl" + field;
    case 4: return "lbl" + field + "T1";
    default: return "lbl" + field + "T2";
    }
}

int code(const dbf::Cursor &t, const std::string &field) {
    if (!t.isOpen() || t.isEmpty() || t.recno() == 0 || t.fieldIndex(field) < 0) return 0;
    const dbf::Value v = t.field(field);
    return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
}

bool onRecord(const dbf::Cursor &t) { return t.isOpen() && !t.isEmpty() && t.recno() != 0; }

}  // namespace

TfmPupilRep2::TfmPupilRep2(const PupilReportParts &parts, const PupilRep2Options &options, PupilRep2Input input)
    : parts_(parts), input_(std::move(input)), report_(std::make_unique<Report>()) {
    showHistory_ = parts_.years.HistoryYearCount >= 1 && options.chkShowHistoric;
    build();
    FormCreate();
}

TfmPupilRep2::~TfmPupilRep2() = default;

void TfmPupilRep2::build() {
    Report &r = *report_;
    r.title = kPupilRep2Title;
    r.page.landscape = false;
    r.page.pageFooterOnLastPage = true;
    const double w = r.page.bodyWidthUnits();

    Band &detail = r.detail("DetailBand1", 0);
    detail.forceNewPage = true;
    // Below the heading, which a long name may make two lines high.
    Band &needs = addPupilPageHeading(detail, w, 170);
    Control &intro = needs.addText("meIntro", {0, 0, w, 70});
    intro.wordWrap = true;
    intro.autoStretch = true;
    intro.font.pointSize = 8.5;

    auto heading = [&](const char *n, double x, double y, double width, const char *text) {
        Control &c = needs.addText(n, {x, y, width, 15}, text);
        c.font.pointSize = 9;
        c.font.bold = true;
    };
    auto pair = [&](const char *label, const char *value, double x, double y, double lw, double vw, const char *text) {
        needs.addText(label, {x, y, lw, 15}, text).font.pointSize = 9;
        // A long value ("Resourced provision" in the page's last column) is set smaller, not run past the page.
        Control &v = needs.addText(value, {x + lw, y, vw, 15});
        v.font.pointSize = 9;
        v.fit = TextFit::Fit;
    };
    const double top = 80;
    heading("lblPlascHdg", 0, top, 230, "School Census needs data");
    pair("lblPlascNeed1", "lblPlascNeed1Value", 0, top + 18, 140, 80, "School Census need 1");
    pair("lblPlascNeed2", "lblPlascNeed2Value", 0, top + 36, 140, 80, "School Census need 2");
    pair("lblPlascNeed3", "lblPlascNeed3Value", 0, top + 54, 140, 80, "School Census need 3");
    heading("lblTarloNeedsHdg", 240, top, 250, "TARLO categories of need for analysis");
    pair("lblLearnDiff", "lblLearnDiffValue", 240, top + 18, 170, 70, "Degree of learning difficulty");
    pair("lblOtherNeed1", "lblOtherNeed1Value", 240, top + 36, 170, 70, "Other category of need 1");
    pair("lblOtherNeed2", "lblOtherNeed2Value", 240, top + 54, 170, 70, "Other category of need 2");
    pair("lblClass", "lblClassValue", 500, top + 0, 112, w - 612, "Class");
    pair("lblNcYear", "lblNcYearValue", 500, top + 18, 112, w - 612, "NC Year");
    pair("lblSenStatusHdg", "lblSenStatus", 500, top + 36, 112, w - 612, "SEN status");
    pair("lblProvision", "lblProvisionValue", 500, top + 54, 112, w - 612, "Type of provision");

    // The aspect table.
    const int rows = 26 + static_cast<int>(std::size(kGroups));
    Band &child = detail.addChild("ChildBand1", kHeadingHeight + rows * kRowHeight + 30);
    const std::string headings[] = {"Assessment result for Summer " + parts_.years.yearText(-1),
                                    "Target for Summer " + parts_.years.yearText() + " in place at Summer " +
                                        parts_.years.yearText(-1),
                                    "Current assessment", "Current target for Summer " + parts_.years.yearText(),
                                    "Current target for Summer " + parts_.years.yearText(1)};
    for (int c = 0; c < 5; ++c) {
        Control &h = child.addText(
            kColumnHeadings[c], {kColumnLeft + c * kColumnWidth, 0, kColumnWidth - 6, kHeadingHeight - 4}, headings[c]);
        h.font.pointSize = 8;
        h.font.bold = true;
        h.wordWrap = true;
    }
    double y = kHeadingHeight;
    const auto &aspects = parts_.lookups.Subjects.aspects;
    std::size_t g = 0;
    for (int a = 0; a < 26 && a < static_cast<int>(aspects.size()); ++a) {
        if (g < std::size(kGroups) && kGroups[g].firstAspect == a) {
            std::string text = kGroups[g].text;
            if (a == 23) text += "  [Levels P1i to P15]";
            Control &gh = child.addText("lblGroup" + std::to_string(g), {0, y, w, kRowHeight - 1}, text);
            gh.font.pointSize = 9;
            gh.font.bold = true;
            y += kRowHeight;
            ++g;
        }
        const core::AspectRow &row = aspects[static_cast<std::size_t>(a)];
        std::string label = row.name;
        if (a == kHandlingData) label += "  [NC Levels only]";
        child.addText("lblAspect" + row.resultField, {12, y, kNameWidth - 12, kRowHeight - 1}, label).font.pointSize =
            8.5;
        for (int c = 1; c <= 5; ++c) {
            Control &cell = child.addText(cellName(row.resultField, c),
                                          {kColumnLeft + (c - 1) * kColumnWidth, y, kColumnWidth - 10, kRowHeight - 2});
            cell.font.pointSize = 8.5;
            cell.alignment = HAlign::Center;
        }
        y += kRowHeight;
    }
    Control &note = child.addText("lblUnverifiedTargets", {0, y + 8, w, 15}, kPupilRep2UnverifiedNote);
    note.font.pointSize = 8;
    note.color = Qt::red;
    note.wordWrap = true;

    addPageFooter(r, input_.footer, input_.clock);

    r.setRowSource(std::make_unique<CursorRows>(parts_.pupilData.taMinus0));
    detail.beforePrint = [this](BandEvent &e) { DetailBand1BeforePrint(e); };
}

void TfmPupilRep2::FormCreate() {
    Report &r = *report_;
    const core::SettingsGlobals &s = parts_.settings;
    r.control("qrlblPRepTitleBanner").text = input_.fullSystemTitle;

    std::string first = "This report lists the assessment and target data that is recorded in TARLO.";
    std::string second = "Please check this report carefully, and use it to record any additional information or "
                         "corrections; ";
    if (s.MisSims) {
        first += "  Data that originates from your SIMS system " + std::string("is shown in italics.");
        second += " where amendments are required to any item " +
                  std::string("shown in italics, please make the necessary changes using SIMS, run the SIMS .net ") +
                  "data export report, and then use the 'File | " + input_.simsActionCaption + "' menu " +
                  "option to refresh the data held in " + "Tarlo" + ".";
    } else if (s.MisCtf) {
        first += "  Data that originates from your school MIS " + std::string("is shown in italics.");
        second += " where amendments are required to any item " +
                  std::string("shown in italics, please make the necessary changes using your school MIS, create a ") +
                  "new Common Transfer File, then use the 'File | " + input_.ctfActionCaption + "' menu " +
                  "option to refresh the data held in " + "Tarlo" + ".";
    } else {
        first += "  Data that can only be edited via the menu option " + std::string("'Data | Basic pupil data' in ") +
                 "Tarlo" + " is shown in italics.";
        second += " where amendments are required to any item shown in italics, " +
                  std::string("please make the necessary changes in ") + "Tarlo" + " via the menu option " +
                  "'Data | Basic pupil data'.";
    }
    intro_ = {first};
    if (s.MisNone) intro_.push_back({});
    intro_.push_back(second);
    std::string memo;
    for (std::size_t i = 0; i < intro_.size(); ++i) memo += (i ? "\n" : "") + intro_[i];
    r.control("meIntro").text = memo;

    // What comes from the school's MIS is in italics.
    const bool mis = s.MisSims || s.MisCtf;
    for (const char *n : {"lblPlascNeed1", "lblPlascNeed1Value", "lblPlascNeed2", "lblPlascNeed2Value", "lblPlascNeed3",
                          "lblPlascNeed3Value", "lblNcYear", "lblNcYearValue", "lblSenStatusHdg", "lblSenStatus"})
        r.control(n).font.italic = mis;
    for (const char *n : {"lblClass", "lblClassValue"}) r.control(n).font.italic = s.MisSims;

    // Printing columns close up from the left in the order 1 to 5.
    const bool printing[5] = {showHistory_, showHistory_, true, parts_.targets.CurrentTargetsOn,
                              parts_.targets.YearAheadTargetsOn};
    int position = 0;
    std::array<double, 5> left{};
    for (int c = 0; c < 5; ++c) {
        left[static_cast<std::size_t>(c)] = kColumnLeft + position * kColumnWidth;
        if (printing[c]) ++position;
    }
    for (int c = 0; c < 5; ++c) {
        Control &h = r.control(kColumnHeadings[c]);
        h.enabled = printing[c];
        h.rect.moveLeft(left[static_cast<std::size_t>(c)]);
    }
    for (const core::AspectRow &a : parts_.lookups.Subjects.aspects)
        for (int c = 1; c <= 5; ++c) {
            if (Control *cell = r.findControl(cellName(a.resultField, c))) {
                cell->enabled = printing[c - 1];
                cell->rect.moveLeft(left[static_cast<std::size_t>(c - 1)]);
            }
        }
}

void TfmPupilRep2::DetailBand1BeforePrint(BandEvent &) {
    Report &r = *report_;
    core::TableComponent &t0 = parts_.pupilData.taMinus0;
    const std::string forename = core::fieldText(t0, "FORENAME");
    const std::string surname = core::fieldText(t0, "SURNAME");
    const std::string cls = core::fieldText(t0, "CLASS");
    r.control("lblPRepNameClass").text =
        "Data recording and checking sheet for " + forename + " " + surname + (cls.empty() ? "" : " in class " + cls);
    r.title = kPupilRep2Title;
    r.control("lblClass").text = "Class";
    r.control("lblNcYear").text = "NC Year";
    const std::string sen = core::fieldText(t0, "SEN_STATUS");
    r.control("lblSenStatus").text =
        sen.empty() ? std::string() : core::listValue(parts_.lookups.SenStatusLongNames, sen);
    r.control("lblNcYearValue").text = t0.lookupField("NC_YEAR").asText();
    auto value = [&](const char *control, const char *field) {
        Control &c = r.control(control);
        c.text = core::fieldText(t0, field);
        c.frame.bottom = c.text.empty();
    };
    value("lblPlascNeed1Value", "PLASCNEED1");
    value("lblPlascNeed2Value", "PLASCNEED2");
    value("lblPlascNeed3Value", "PLASCNEED3");
    value("lblLearnDiffValue", "LEARN_DIFF");
    value("lblClassValue", "CLASS");
    value("lblProvisionValue", "PROVISION");
    r.control("lblOtherNeed1Value").text = core::fieldText(t0, "OTHERNEED1");
    r.control("lblOtherNeed2Value").text = core::fieldText(t0, "OTHERNEED2");
    r.control("lblNcYearValue").frame.bottom = r.control("lblNcYearValue").text.empty();
    r.control("lblSenStatus").frame.bottom = r.control("lblSenStatus").text.empty();

    // Unverified automatic targets, as the progress report finds them.
    auto logical = [&t0](const char *field) {
        return t0.fieldIndex(field) >= 0 && !t0.field(field).isBlank() && t0.field(field).asLogical();
    };
    const bool verified1 = logical("TGT1_VERFD");
    const bool verified2 = logical("TGT2_VERFD");
    core::PerAspect<bool> auto1{}, auto2{};
    if (!parts_.targets.AutoTargets1Stamp.empty() && !verified1)
        auto1 = core::FindAutoTargetFlags(parts_.autoTargets(), 1);
    if (!parts_.targets.AutoTargets2Stamp.empty() && !verified2)
        auto2 = core::FindAutoTargetFlags(parts_.autoTargets(), 2);
    r.control("lblUnverifiedTargets").enabled = !(verified1 && verified2);

    // Last year's record of the same pupil.
    dbf::Cursor *t1 = nullptr;
    if (showHistory_) {
        core::TableComponent &m1 = parts_.pupilData.taMinus(1);
        const double id = t0.field("PUPIL_ID").asNumber();
        if (onRecord(m1) && m1.field("PUPIL_ID").asNumber() == id)
            t1 = &m1;
        else if (m1.isOpen() && !m1.master() && m1.order() == "PUPIL_ID" && m1.seek(core::pupilKey(id)))
            t1 = &m1;
        else if (m1.isOpen() && m1.locate("PUPIL_ID", dbf::Value::number(id)))
            t1 = &m1;
    }
    const core::LevelTable &levels = parts_.lookups.Levels;
    const auto &aspects = parts_.lookups.Subjects.aspects;
    for (std::size_t i = 0; i < aspects.size() && i < 26; ++i) {
        const core::AspectRow &a = aspects[i];
        const std::string t1Field = core::aspectFieldName(a, core::AspectValueKind::CurrentTarget);
        const std::string t2Field = core::aspectFieldName(a, core::AspectValueKind::YearAheadTarget);
        auto fill = [&](int column, int c, bool line, bool red) {
            Control &cell = r.control(cellName(a.resultField, column));
            cell.text = c > 0 ? core::LevelNameOfCode(levels, c) : std::string();
            cell.frame.bottom = line && c == 0;
            cell.color = red ? Qt::red : Qt::black;
        };
        if (showHistory_) {
            fill(1, t1 ? code(*t1, a.resultField) : 0, false, false);
            fill(2, t1 ? code(*t1, t2Field) : 0, false, false);
        }
        fill(3, code(t0, a.resultField), true, false);
        if (parts_.targets.CurrentTargetsOn) fill(4, code(t0, t1Field), true, auto1[i]);
        if (parts_.targets.YearAheadTargetsOn) fill(5, code(t0, t2Field), true, auto2[i]);
    }
}

}  // namespace tarlo::reports
