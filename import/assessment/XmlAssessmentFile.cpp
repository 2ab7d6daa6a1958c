/*
 * Carries an XML assessment file from its records to a staging table, with the differences between
 * sources supplied as callbacks and field names. readXmlAssessmentRows drives the run: it reads
 * the record sets, checks them, gathers the pupils, has the source build staged rows in memory,
 * and then writes them in one pass. Sources with one row per detail can build it with detailRow,
 * which reads the pupil and places the results as checked numbers. rewriteStagedValues is a
 * separate pass over a table already staged. Faults of the file or the table are reported as
 * ImportError in the source's own words.
 */
#include "import/assessment/XmlAssessmentFile.h"

#include <charconv>
#include <cmath>

#include "core/base/Dates.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CatalogueSchema.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TableFileWriter.h"
#include "core/ui/Progress.h"

namespace tarlo::imports::assessment {

// An ImportError from loading the mapping or reading the file is reworded by parseFault;
// exceptions of other types pass through unchanged.
XmlRecordSets readAssessmentXml(ImportRunState &run, const std::string &mappingPath,
                                const std::function<std::string(const std::string &)> &parseFault,
                                const XmlDocumentRules &rules) {
    try {
        const RecordMapping mapping = RecordMapping::load(mappingPath);
        return XmlRecordSets::read(run.path, run.limitMb(), mapping, run.cancel, rules);
    } catch (const ImportError &e) {
        throw ImportError(parseFault(e.what()));
    }
}

// The set index is not checked, so it must be valid: a -1 from a failed lookup would index out of
// range. The record must come from that same set, because the field's position in the mapping is
// also its position in the record's values.
std::string trimmedField(const RecordMapping &mapping, int set, const XmlRecord &r, const char *name) {
    const int i = mapping.sets()[static_cast<std::size_t>(set)].fieldIndex(name);
    return i < 0 ? std::string() : core::trimmed(r.values[static_cast<std::size_t>(i)]);
}

dbf::Date isoFileDate(const std::string &s) { return core::parseIsoDate(s); }

std::optional<double> fileNumber(std::string_view text) {
    const std::string s = core::trimmed(text);
    if (s.empty()) return std::nullopt;
    double v = 0;
    const char *first = s.data();
    // from_chars does not accept a leading plus sign, so "+4.2" is read from the 4.
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    // The whole text must be used up, so "12abc" and "4,2" are refused. from_chars also reads
    // "inf" and "nan", which the finite test turns away.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> fileScore(std::string_view text) {
    const std::optional<double> v = fileNumber(text);
    // Rounded to two decimals it must still fit: "-9999.99" to "99999.99".
    if (!v || *v <= -9999.995 || *v >= 99999.995) return std::nullopt;
    // The value is returned unrounded: 99999.994 passes as it stands, while 99999.995 is refused
    // because two decimals would make it 100000.00.
    return v;
}

// The assessment date, further texts and values are left empty for the caller to fill.
StagedAssessment stagedPupilRow(const RecordMapping &mapping, int pupilSet, const XmlRecord &pupil,
                                const char *surnameField, const char *forenameField,
                                dbf::Date (*readDate)(const std::string &text)) {
    StagedAssessment row;
    row.upn = trimmedField(mapping, pupilSet, pupil, "UPN");
    row.surname = trimmedField(mapping, pupilSet, pupil, surnameField);
    row.forename = trimmedField(mapping, pupilSet, pupil, forenameField);
    row.dob = readDate(trimmedField(mapping, pupilSet, pupil, "DOB"));
    row.sex = trimmedField(mapping, pupilSet, pupil, "Gender");
    return row;
}

void placeResultValue(StagedValues &values, const std::vector<std::string> &columns, const std::string &text,
                      const std::function<std::string()> &notANumber) {
    // A result that fills no column is passed over before its text is parsed, so a non-numeric
    // text there does not refuse the file.
    if (columns.empty() || text.empty()) return;
    const std::optional<double> value = fileScore(text);
    // A number too large or too small for the column ends here as well, with the same message as a
    // text that is no number.
    if (!value) throw ImportError(notANumber());
    // A later result for the same column replaces the earlier value.
    for (const std::string &c : columns) values[c] = *value;
}

namespace {

// A text wider than its staging column is a fault of the file: said plainly, before the staging
// table is touched, rather than as a table that could not be written.
void requireFits(const core::TableDecl &table, const StagedAssessment &r, const std::string &column,
                 const std::string &text) {
    if (const core::FieldDecl *f = table.field(column)) {
        // Widths matter for character columns alone; other types, and columns the table does not
        // have, are passed over by this check.
        if (f->type != dbf::FieldType::Character || core::textFits(text, *f)) return;
        const int most = f->characterWidth();
        const std::string what = column == "UPN"        ? "UPN"
                                 : column == "SURNAME"  ? "surname"
                                 : column == "FORENAME" ? "forename"
                                 : column == "SEX"      ? "gender"
                                                        : core::lowerAscii(column);
        throw ImportError("The " + what + " " + quotedValue(text) + " of the pupil with UPN " + quotedValue(r.upn) +
                          " is longer than TARLO can hold (" + std::to_string(most) +
                          (most == 1 ? " character" : " characters") + ") - process aborted");
    }
}

}  // namespace

// All rows are checked before the first step that touches the table, so a text that is too wide
// leaves the old contents in place. The table's own errors during the replacement become
// ImportError(zapFault).
void writeStagedAssessments(core::TableComponent &staging, const std::vector<StagedAssessment> &rows,
                            const std::string &zapFault) {
    const core::TableDecl &fields = staging.table();
    for (const StagedAssessment &r : rows) {
        requireFits(fields, r, "UPN", r.upn);
        requireFits(fields, r, "SURNAME", r.surname);
        requireFits(fields, r, "FORENAME", r.forename);
        requireFits(fields, r, "SEX", r.sex);
        for (const auto &[column, text] : r.texts) requireFits(fields, r, column, text);
    }
    try {
        // The component is closed while its file is replaced and opened again after finish(), when
        // the new file is complete.
        staging.close();
        const auto file = core::newTableFile(staging);
        core::TableWriter &w = *file;
        for (const StagedAssessment &r : rows) {
            // The identity columns are the same in every XML source's staging table.
            w.setByName("UPN", dbf::Value::text(r.upn));
            w.setByName("SURNAME", dbf::Value::text(r.surname));
            w.setByName("FORENAME", dbf::Value::text(r.forename));
            w.setByName("SEX", dbf::Value::text(r.sex));
            w.setByName("DOB", dbf::Value::date(r.dob));
            // Skipped when blank because a staging table may have no such column; DOB is set even
            // when blank, since these tables share it.
            if (!r.assessed.isBlank()) w.setByName("ASSESSED", dbf::Value::date(r.assessed));
            for (const auto &[column, text] : r.texts) w.setByName(column, dbf::Value::text(text));
            for (const auto &[column, value] : r.values) w.setByName(column, dbf::Value::number(value));
            w.append();
        }
        w.finish();
        staging.open();
    } catch (const dbf::DbfError &) {
        throw ImportError(zapFault);
    }
}

void readXmlAssessmentRows(ImportRunState &run, ui::Progress &progress, const XmlAssessmentSource &source,
                           core::TableComponent &staging) {
    progress.SetProgressCaption(source.caption);
    progress.setStatus(source.readingText);
    progress.SetProgressPosition(0);
    const XmlRecordSets sets = readAssessmentXml(
        run, source.mappingPath, [&](const std::string &e) { return source.parseFault(run.path, e); }, source.rules);
    // Runs before the sets are resolved, so a source can refuse a wrong document with its own
    // message rather than the one for a missing set.
    if (source.checkDocument) source.checkDocument(sets);
    const RecordMapping &m = sets.mapping();
    // Holds a reference to the local record sets, so callbacks must not keep it beyond this call.
    const XmlAssessmentSets s{sets, m.setIndex(source.schoolSet), m.setIndex(source.pupilSet),
                              m.setIndex(source.detailSet), m.setIndex(source.resultSet)};
    // Must come before any use of the indexes, since the field and record lookups below rely on
    // them being valid.
    if (s.school < 0 || s.pupil < 0 || s.detail < 0 || s.result < 0) throw ImportError(source.lacksSet(run.path));

    // The pointers refer to records owned by the record sets, which stay unchanged until this
    // function returns. Gathering them first gives the total for the progress bar and shows an
    // empty file before beforePupils runs.
    std::vector<const XmlRecord *> pupils;
    for (const XmlRecord &school : sets.top(s.school))
        for (const XmlRecord &p : sets.detailsOf(school, s.pupil)) pupils.push_back(&p);
    if (pupils.empty()) throw ImportError(source.noPupils(run.path));
    if (source.beforePupils) source.beforePupils(s);

    std::vector<StagedAssessment> rows;
    std::size_t n = 0;
    for (const XmlRecord *pupil : pupils) {
        // The position counts pupils already done: four pupils give 0, 25, 50 and 75.
        progress.SetProgressPosition(static_cast<int>(n++ * 100 / pupils.size()));
        // A cancel takes effect here, before the staging table has been touched, and the rows
        // built so far are dropped.
        throwIfCancelled(run.cancel);
        for (const XmlRecord &detail : sets.detailsOf(*pupil, s.detail))
            if (!s.resultsOf(detail).empty()) source.detailRows(s, *pupil, detail, rows);
    }
    // Set after the loop, so a run cancelled or refused among the pupils does not report them as
    // read. The staged count likewise waits for the write to succeed.
    run.counts.read = pupils.size();
    writeStagedAssessments(staging, rows, source.zapFault);
    run.counts.staged = rows.size();
}

// columnsOf must be set if the detail has results, and notANumber if a value can be refused;
// calling an empty std::function throws. combine may be null.
StagedAssessment detailRow(const XmlAssessmentSets &s, const XmlRecord &pupil, const XmlRecord &detail,
                           dbf::Date assessed, const DetailRowPlacing &placing) {
    StagedAssessment row =
        stagedPupilRow(s.sets.mapping(), s.pupil, pupil, placing.surnameField, placing.forenameField, placing.readDate);
    row.assessed = assessed;
    for (const XmlRecord &result : s.resultsOf(detail)) {
        const std::string text = s.field(s.result, result, placing.valueField);
        placeResultValue(row.values, placing.columnsOf(s, result), text,
                         [&] { return placing.notANumber(s, result, text, row.upn); });
    }
    // Runs once all results are in, so it can work from the full set of values whatever their
    // order in the file.
    if (placing.combine) placing.combine(row.values);
    return row;
}

// Works through the whole table and stores just the rows that change() alters. The filter is
// removed so that hidden rows are reached too, and it is not put back afterwards.
void rewriteStagedValues(core::TableComponent &staging, const std::vector<std::string> &columns,
                         const std::function<void(StagedValues &)> &change,
                         const std::function<void(int percent)> &progress) {
    staging.clearFilter();
    staging.setOrder("");
    // Record numbers are collected before the first edit, so storing a row cannot disturb the walk
    // through the table.
    std::vector<std::uint32_t> rows;
    for (bool on = staging.first(); on; on = staging.next()) rows.push_back(staging.recno());
    // Columns the table lacks are dropped here; a value that change() adds under such a name is
    // not stored.
    std::vector<std::pair<std::string, int>> present;  // the columns the table has
    for (const std::string &c : columns)
        if (const int i = staging.fieldIndex(c); i >= 0) present.emplace_back(c, i);
    std::size_t n = 0;
    for (std::uint32_t recno : rows) {
        if (progress) progress(static_cast<int>(n * 100 / rows.size()));
        ++n;
        staging.goTo(recno);
        StagedValues values;
        for (const auto &[c, i] : present) {
            const dbf::Value v = staging.field(i);
            // Blank columns are left out so that change() can tell a blank from a real 0.
            if (!v.isBlank()) values[c] = v.asNumber();
        }
        const StagedValues before = values;
        change(values);
        if (values == before) continue;
        staging.edit();
        core::EditGuard unfinished(staging);
        // All the present columns are written, and a missing key means blank: if change() turns
        // A=3, B=4 into A=7 alone, A is stored as 7 and B is emptied.
        for (const auto &[c, i] : present) {
            const auto it = values.find(c);
            staging.setField(i, it == values.end() ? dbf::Value::blankOf(dbf::ValueType::Number)
                                                   : dbf::Value::number(it->second));
        }
        staging.post();
    }
    // The loop stops short of the end (three rows give 0, 33 and 66), so the last step is reported
    // here, for an empty table too.
    if (progress) progress(100);
}

}  // namespace tarlo::imports::assessment
