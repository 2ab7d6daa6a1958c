/*
 * Prepares the import preview: one function fills the request with texts and an aspect list, the
 * other adds the functions that decide what a cell prints and which rows fail. The request has to
 * be filled first, because the rules copy its form class, variant and aspect list when they are
 * set, and later changes to those do not reach them. The rules also keep references to the lists
 * and the staging table, which must outlive the request.
 */
#include "validation/ImportPreviewCells.h"

#include <cmath>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/LookupLists.h"
#include "core/modules/TableComponent.h"
#include "reports/common/ReportFooter.h"
#include "validation/ValidationChecks.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::validation {

namespace {

// These fields use the "PS" scale for Excel and AM7 scores and the PSD map for PIVATS; other
// fields use the "NC" ones.
bool personal(const std::string &f) { return f == "INTERACT" || f == "INDEPEND" || f == "ATTENTION"; }

// The staged value as text: a number with the places it needs ("0" for zero), text trimmed.
std::string valueText(const dbf::Cursor &t, const std::string &field) {
    // A field the table does not have reads the same as a blank one.
    if (t.fieldIndex(field) < 0) return {};
    const dbf::Value v = t.field(field);
    if (v.isBlank()) return {};
    if (v.type() == dbf::ValueType::Number) {
        if (v.asNumber() == 0) return "0";
        std::string s = core::fixedText(v.asNumber(), 2);
        return s;
    }
    return core::trimmed(v.asText());
}

// `ok` is true only if the whole text is a number. "12" gives 12 and true; "12a" also returns 12,
// but with `ok` false, since only two of its three characters were used. Callers must test `ok`
// before using the result.
double numberOf(const std::string &s, bool &ok) {
    ok = false;
    if (s.empty()) return 0;
    try {
        std::size_t used = 0;
        const double d = std::stod(s, &used);
        ok = used == s.size();
        return d;
    } catch (const std::exception &) {
        return 0;
    }
}

}  // namespace

void setImportPreviewRules(reports::ImportPreviewReportRequest &r, const core::LookupLists &lists,
                           core::TableComponent &staging) {
    const std::string form = r.formClass, variant = r.variant;
    // Every mode but "InvalidScores" prints levels; `failsCheck` is not set for them.
    if (r.mode != "InvalidScores") {
        r.cell = [&lists, form](const dbf::Cursor &t, const std::string &field) -> std::string {
            bool ok = false;
            const double n = numberOf(valueText(t, field), ok);
            if (!ok) return {};
            // CTF scores are converted on the "NC" scale whatever the field. For forms not named
            // here the staged number is already the code, and its decimals are cut off: 7.8 gives
            // code 7.
            int code = 0;
            if (form == "TfmCTFReport")
                code = core::CodeForScore(lists.Levels, "NC", n);
            else if (form == "TfmExcelReport" || form == "TfmAM7Report")
                code = core::CodeForScore(lists.Levels, personal(field) ? "PS" : "NC", n);
            else
                code = static_cast<int>(std::trunc(n));
            // Codes of 0 or less have no level name to look up, so the cell stays empty.
            return code > 0 ? core::LevelNameOfCode(lists.Levels, code) : std::string();
        };
        return;
    }
    r.cell = [&lists, form, variant](const dbf::Cursor &t, const std::string &field) -> std::string {
        const std::string text = valueText(t, field);
        // PIVATS values are checked by name, not by number: a value found in its map is valid and
        // prints nothing. "PIVATS 5" has one map for all fields; other variants choose the map by
        // field.
        if (form == "TfmPivatsReport") {
            if (variant == "PIVATS 5") return core::listIndexOfName(lists.Pivats5OutcomeMap, text) >= 0 ? "" : text;
            const auto &map = personal(field) ? lists.PivatsPsdLevelMap : lists.PivatsNcLevelMap;
            return core::listIndexOfName(map, text) >= 0 ? "" : text;
        }
        bool ok = false;
        const double n = numberOf(text, ok);
        if (text.empty()) return {};
        // From 1 to 22 is valid and prints nothing. "0", "22.5" and "abc" are printed as they were
        // staged.
        return !ok || n < 1 || n > 22 ? text : std::string();
    };
    core::ImportSourceTexts pivats;
    pivats.PivatsVariantName = variant;
    pivats.PivatsScoreFields = r.aspectList;
    // The cursor passed in is not used: the checks read the captured staging table. For other form
    // classes no row is reported as failing.
    r.failsCheck = [&lists, &staging, form, pivats](const dbf::Cursor &) {
        TableDataSet ds(staging);
        if (form == "TfmPivatsReport") return !AreValidPivatsScores(ds, lists, pivats);
        if (form == "TfmBSquaredReport") return !AreValidBSquaredScores(ds, lists);
        if (form == "TfmBareOnlineReport") return !AreValidBareOnlineScores(ds, lists);
        return false;
    };
}

reports::ImportPreviewReportRequest importPreviewRequest(const ImportPreviewParts &parts, const std::string &formClass,
                                                         const std::string &mode, const std::string &variant,
                                                         const std::string &kind) {
    reports::ImportPreviewReportRequest r;
    r.formClass = formClass;
    r.mode = mode;
    r.variant = variant;
    r.kind = core::lowerAscii(kind);
    r.fullSystemTitle = parts.years.fullSystemTitle();
    r.supportHelpLine = parts.settings.SupportHelpLine;
    r.supportHelpTech = parts.settings.SupportHelpTech;
    r.supportHelpOper = parts.settings.SupportHelpOper;
    r.footer = reports::footerContextFrom(parts.user, parts.installation, parts.years);
    const core::LookupLists &l = parts.lookups;
    if (formClass == "TfmPivatsReport") {
        r.aspectList = variant == "PIVATS 5" ? l.Pivats5SourceFields : l.Pivats4SourceFields;
    } else if (formClass == "TfmBSquaredReport") {
        r.aspectList = l.BSquaredSourceFields;
    } else if (formClass == "TfmBareOnlineReport") {
        r.aspectList = l.BareOnlineSourceFields;
    } else if (formClass == "TfmCTFReport") {
        r.aspectList = l.CtfImportFields;
    } else if (formClass == "TfmAM7Report") {
        // The aspects the AM7 import writes.
        r.aspectList = l.Am7ImportFields;
    } else {
        // Excel and any form class not named above take this list.
        r.aspectList = l.XlsImportFields;
    }
    return r;
}

}  // namespace tarlo::validation
