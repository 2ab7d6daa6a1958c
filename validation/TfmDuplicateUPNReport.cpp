#include "validation/TfmDuplicateUPNReport.h"

#include <QColor>

#include "core/dbf/expr/Expression.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::validation {

using reports::Band;
using reports::BandEvent;
using reports::Control;
using reports::HAlign;

namespace {

constexpr const char *kColumns[] = {"UPN", "Surname", "Forename", "Sex", "DOB"};
constexpr const char *kFieldSuffix[] = {"UPN", "Surname", "Forename", "Sex", "DOB"};
// Column lefts and widths as parts of the body's width.
constexpr double kLeft[] = {0.0, 0.2, 0.47, 0.74, 0.82};
constexpr double kWidth[] = {0.19, 0.26, 0.26, 0.07, 0.18};

std::string upper(const std::string &s) { return dbf::expr::upperUtf8(s); }

}  // namespace

std::string duplicateUpnSourceWording(std::string_view mode, std::string_view sourceKind,
                                      std::string_view pivatsVariant) {
    if (mode == "ImportBSquared") return "your B Squared XML export file";
    if (mode == "ImportPivats") return "your " + std::string(pivatsVariant) + " CSV export file";
    if (mode == "ImportCTF") return "your CTF export file";
    if (mode == "ImportBareOnline") return "your BAREonline CTF export file";
    if (mode == "PreInterimData") {
        if (sourceKind == "SimsData") return "your SIMS system";
        if (sourceKind == "CSVData" || sourceKind == "CSVDataLaModule") return "your CSV file";
        if (sourceKind == "XmlData") return "your school MIS";
    }
    if (mode == "LeaImport") return "the school TARLO data return";
    return "TARLO";
}

std::string duplicateUpnComponent(std::string_view mode, std::string_view sourceKind) {
    if (mode == "ImportBSquared") return "taInterimBSquared";
    if (mode == "ImportPivats") return "taInterimPivats";
    if (mode == "ImportCTF") return "taInterimCTF";
    if (mode == "ImportBareOnline") return "taInterimBareOnline";
    if (mode == "PreInterimData") {
        if (sourceKind == "CSVData") return "taInterimCSV";
        if (sourceKind == "CSVDataLaModule") return "taInterimCSVLaModule";
        return {};
    }
    return "taMinus0";
}

std::string duplicateUpnIntroduction(const DuplicateUpnReportRequest &r) {
    const DuplicateUpnRequest &l = r.list;
    const std::string source = duplicateUpnSourceWording(l.mode, l.sourceKind, r.pivatsVariant);
    std::string first =
        l.kind == kMismatchedUpn
            ? "The same UPN appears to have been assigned to more than one pupil record in " + source + "."
            : "Multiple records with the same Unique Pupil Number have been found in " + source + ".";
    std::string second;
    if (l.mode == "ImportPivats")
        second = "Please verify the integrity of your " + r.pivatsVariant + " CSV data before attempting to " +
                 l.direction + " again.";
    else if (l.mode == "ImportBSquared")
        second =
            "Please verify the integrity of your B Squared XML data before attempting to " + l.direction + " again.";
    else if (l.mode != "PreInterimData")
        second = "Errors of this type should not occur in normal operation of TARLO.";
    else if (l.sourceKind == "SimsData")
        second = "Please verify the integrity of your SIMS data before running the copy or refresh routine again.";
    else if (l.sourceKind == "XmlData")
        second = "Please verify the integrity of the data in your school MIS and recreate your Common Transfer File "
                 "before running the copy or refresh routine again.";
    else
        second = "Please verify the integrity of the data in your CSV file before attempting to refresh pupil data in "
                 "TARLO.";
    const std::string support =
        !r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper;
    return first + "\r\r" + second + "\r\r" + support;
}

TfmDuplicateUPNReport::TfmDuplicateUPNReport(DuplicateUpnReportRequest request)
    : request_(std::move(request)), dataSet_(request_.list.dataSet) {
    if (dataSet_) names_ = validationFieldNamesFor(dataSet_->name());
    report_ = std::make_unique<reports::Report>();
    reports::Report &r = *report_;
    r.page.landscape = false;
    r.page.pageHeaderOnFirstPage = false;
    r.page.pageFooterOnLastPage = true;
    r.page.printIfEmpty = false;
    const double w = r.page.bodyWidthUnits();

    Band &title = r.titleBand("TitleBand1", 110);
    title.addText("lblTitleSysName", {0, 0, w, 16}).font.pointSize = 8;
    Control &tt = title.addText("qrlblTitleTitle", {0, 18, w, 24});
    tt.font.pointSize = 14;
    tt.font.bold = true;
    tt.wordWrap = true;
    tt.autoStretch = true;
    Control &scope = title.addText("lblTitleScope", {0, 46, w, 16});
    scope.font.pointSize = 10;
    scope.font.bold = true;
    Control &intro = title.addText("qrmeIntro", {0, 68, w, 36});
    intro.wordWrap = true;
    intro.autoStretch = true;
    intro.font.pointSize = 9;

    Band &ph = r.pageHeader("PageHeaderBand1", 62);
    ph.addText("lblContinuationSysName", {0, 0, w, 16}).font.pointSize = 8;
    Control &ct = ph.addText("qrlblContinuationTitle", {0, 18, w, 22});
    ct.font.pointSize = 12;
    ct.font.bold = true;
    Control &cs = ph.addText("lblContinuationScope", {0, 42, w, 16});
    cs.font.pointSize = 10;
    cs.font.bold = true;

    Band &columns = r.columnHeader("ColumnHeaderBand1", 22);
    for (int i = 0; i < 5; ++i) {
        Control &c = columns.addText(std::string("lblColumn") + kFieldSuffix[i], {w * kLeft[i], 4, w * kWidth[i], 15},
                                     kColumns[i]);
        c.font.pointSize = 9;
        c.font.bold = true;
    }

    Band &detail = r.detail("DetailBand1", 16);
    Band &child = detail.addChild("ChildBand1", 16);
    for (int i = 0; i < 5; ++i) {
        detail.addText(std::string("qrlblDetail") + kFieldSuffix[i], {w * kLeft[i], 1, w * kWidth[i], 14})
            .font.pointSize = 9;
        child.addText(std::string("qrlblChild") + kFieldSuffix[i], {w * kLeft[i], 1, w * kWidth[i], 14})
            .font.pointSize = 9;
    }
    detail.beforePrint = [this](BandEvent &e) { e.printBand = printDetail_; };

    Band &pf = r.pageFooter("PageFooterBand1", 48);
    pf.addPageNumber("qrsysPageNo", {0, 2, w, 14}, reports::PageNumberKind::Page, "Page ").alignment = HAlign::Right;
    reports::addFooterLabels(pf, w, 18);

    r.setDataSource(std::make_unique<reports::NeedDataSource>([this] { return QuickRep1NeedData(); }));
    r.beforePrint = [this](reports::ReportEvent &) { return QuickRep1BeforePrint(); };
    FormCreate();
}

TfmDuplicateUPNReport::~TfmDuplicateUPNReport() {
    if (ordered_ && dataSet_) dataSet_->restoreOrder();
}

void TfmDuplicateUPNReport::FormCreate() {
    reports::Report &r = *report_;
    r.control("lblTitleSysName").text = request_.fullSystemTitle;
    r.control("lblContinuationSysName").text = request_.fullSystemTitle;
    if (dataSet_) ordered_ = dataSet_->useUpnOrder();
    reports::SetReportFooter(r, request_.footer, request_.clock);
    const std::string title =
        request_.list.title + " - duplicate UPNs found in " +
        duplicateUpnSourceWording(request_.list.mode, request_.list.sourceKind, request_.pivatsVariant);
    r.title = title;
    r.control("qrlblTitleTitle").text = title;
    r.control("qrlblContinuationTitle").text = title;
    r.control("lblTitleScope").text = "Errors found for validation of all pupil records";
    r.control("lblContinuationScope").text = "Errors found for validation of all pupil records (continued)";
    r.control("qrmeIntro").text = duplicateUpnIntroduction(request_);
}

TfmDuplicateUPNReport::Row TfmDuplicateUPNReport::readRow() const {
    return {dataSet_->text("UPN"), dataSet_->text(names_.surname), dataSet_->text(names_.forename),
            dataSet_->text(names_.gender), dataSet_->text(names_.dob)};
}

bool TfmDuplicateUPNReport::QuickRep1BeforePrint() {
    previous_ = {"$", "", "", "", ""};
    groupShown_ = false;
    inGroup_ = false;
    more_ = dataSet_ && dataSet_->first();
    return more_;
}

void TfmDuplicateUPNReport::fill(const char *prefix, const Row &row, const Row &other) {
    const std::string values[] = {row.upn, row.surname, row.forename, row.sex, row.dob.substr(0, 10)};
    const bool differs[] = {upper(row.upn) != upper(other.upn), upper(row.surname) != upper(other.surname),
                            upper(row.forename) != upper(other.forename), upper(row.sex) != upper(other.sex),
                            row.dob != other.dob};
    for (int i = 0; i < 5; ++i) {
        Control &c = report_->control(std::string(prefix) + kFieldSuffix[i]);
        c.text = values[i];
        c.color = differs[i] ? QColor(Qt::red) : QColor(Qt::black);
    }
}

bool TfmDuplicateUPNReport::QuickRep1NeedData() {
    const bool mismatches = request_.list.kind == kMismatchedUpn;
    while (more_) {
        const Row row = readRow();
        more_ = dataSet_->next();
        const Row previous = previous_;
        previous_ = row;
        const bool sameUpn = !row.upn.empty() && upper(row.upn) == upper(previous.upn);
        if (!sameUpn) {
            groupShown_ = false;
            inGroup_ = false;
            continue;
        }
        if (mismatches) {
            const bool differ = upper(row.surname) != upper(previous.surname) ||
                                upper(row.forename) != upper(previous.forename) ||
                                upper(row.sex) != upper(previous.sex) || row.dob != previous.dob;
            if (!differ || groupShown_) continue;
            groupShown_ = true;
            printDetail_ = true;
            fill("qrlblDetail", previous, row);
            fill("qrlblChild", row, previous);
            return true;
        }
        printDetail_ = !inGroup_;
        inGroup_ = true;
        fill("qrlblDetail", previous, previous);
        fill("qrlblChild", row, row);
        return true;
    }
    return false;
}

}  // namespace tarlo::validation
