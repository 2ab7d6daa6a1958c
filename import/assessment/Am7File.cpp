/*
 * Reads an assessment results XML file into plain structs and turns its results into one score row
 * per student. Reading runs once per mapping file, each pass picking a different record set out of
 * the same XML. The results then go through three steps that must agree with each other: a filter
 * yields indexes into the results, a value key names each result's grade in its period, and
 * staging looks up a score by that key and writes it to the linked target field. The indexes refer
 * to the very file object they were filtered from, so the two have to be kept together.
 */
#include "import/assessment/Am7File.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "import/assessment/ImportGrid.h"
#include "import/common/XmlRecordSets.h"

namespace tarlo::imports::assessment {

// Linear search by exact text; the first of several aspects with the same id wins. The pointer
// goes into the aspects vector, so it is valid only while this object lives and that vector is
// unchanged. Null means the id is unknown, which callers treat as a result to pass over.
const Am7Aspect *Am7File::aspect(const std::string &externalId) const {
    for (const Am7Aspect &a : aspects)
        if (a.externalId == externalId) return &a;
    return nullptr;
}

// Works like aspect(): first match, pointer into the vector, null when not found. An aspect
// without a known grade set is acceptable, since am7ValueKey() then builds a key with an empty
// name and empty dates.
const Am7Gradeset *Am7File::gradeset(const std::string &id) const {
    for (const Am7Gradeset &g : gradesets)
        if (g.id == id) return &g;
    return nullptr;
}

namespace {

XmlRecordSets readWith(const std::string &path, const std::string &folder, const char *mapping, std::uint64_t limitMb) {
    return XmlRecordSets::read(path, limitMb, RecordMapping::load(folder + "/" + mapping));
}

// Gives a field as trimmed text, and an empty string when the mapping has no field of that name,
// so a mapping lacking a field does not stop the import. The record must belong to the given set,
// because the field's index in the set is used directly as the index into the record's values.
std::string value(const XmlRecordSets &sets, const XmlRecord &r, int set, const char *field) {
    const int i = sets.mapping().sets()[static_cast<std::size_t>(set)].fieldIndex(field);
    return i < 0 ? std::string() : trimmedText(r.values[static_cast<std::size_t>(i)]);
}

}  // namespace

std::string readAm7Header(const std::string &path, const std::string &mappingFolder, std::uint64_t limitMb) {
    const XmlRecordSets sets = readWith(path, mappingFolder, "AM7Header.xtr", limitMb);
    const int set = sets.mapping().setIndex("Header");
    // Returns from inside the loop on purpose: the first header record is taken and further ones
    // are ignored. Without a record the result is empty, which the wizard reports differently from
    // a parse failure.
    for (const XmlRecord &r : sets.top(set)) return value(sets, r, set, "Header");
    return {};
}

// The XML is parsed anew for the header and for each block below. Each block's record set is
// destroyed at its closing brace, so the parsed copies do not pile up in memory. An exception in
// any pass leaves the caller without a partly filled file.
Am7File readAm7File(const std::string &path, const std::string &mappingFolder, std::uint64_t limitMb) {
    Am7File f;
    f.header = readAm7Header(path, mappingFolder, limitMb);
    {
        const XmlRecordSets s = readWith(path, mappingFolder, "AM7Aspects.xtr", limitMb);
        const int set = s.mapping().setIndex("Aspect");
        for (const XmlRecord &r : s.top(set))
            f.aspects.push_back({value(s, r, set, "ExternalId"), value(s, r, set, "Name"),
                                 value(s, r, set, "GradesetExternalId")});
    }
    {
        const XmlRecordSets s = readWith(path, mappingFolder, "AM7ResultSets.xtr", limitMb);
        const int set = s.mapping().setIndex("ResultSet");
        for (const XmlRecord &r : s.top(set))
            f.resultSets.push_back({value(s, r, set, "RESULTSETEXTERNALID"), value(s, r, set, "NAME")});
    }
    {
        const XmlRecordSets s = readWith(path, mappingFolder, "AM7Results.xtr", limitMb);
        const int set = s.mapping().setIndex("Result");
        f.results.reserve(s.top(set).size());
        // The values are matched to the struct by position, not by name. All are strings, so a
        // changed order here or in Am7Result would still compile and put values in the wrong
        // fields.
        for (const XmlRecord &r : s.top(set))
            f.results.push_back({value(s, r, set, "Student"), value(s, r, set, "SURNAME"),
                                 value(s, r, set, "FORENAME"), value(s, r, set, "DOB"), value(s, r, set, "GENDER"),
                                 value(s, r, set, "AspectExternalId"), value(s, r, set, "ResultValue"),
                                 value(s, r, set, "ResultsetExternalId"), value(s, r, set, "Date")});
    }
    {
        const XmlRecordSets s = readWith(path, mappingFolder, "AM7Grades.xtr", limitMb);
        const int set = s.mapping().setIndex("Gradeset");
        const int history = s.mapping().setIndex("History");
        for (const XmlRecord &r : s.top(set)) {
            Am7Gradeset g{value(s, r, set, "ExternalId"), value(s, r, set, "Name"), {}};
            // The periods are detail records of their grade set and keep the order of the file,
            // which matters because am7ValueKey() lets a later matching period replace an earlier
            // one.
            for (const XmlRecord &h : s.detailsOf(r, history))
                g.periods.push_back({value(s, h, history, "StartDate"), value(s, h, history, "EndDate")});
            f.gradesets.push_back(std::move(g));
        }
    }
    return f;
}

// Trims first, so surrounding blanks do not turn a valid date into a missing one.
std::optional<dbf::Date> am7Date(const std::string &text) { return parseDayMonthYear(trimmedText(text)); }

// Returns indexes rather than copies, so later steps can still reach the whole result and its
// position in the file.
std::vector<std::size_t> filteredAm7Results(const Am7File &file, const Am7Filter &filter) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < file.results.size(); ++i) {
        const Am7Result &r = file.results[i];
        if (filter.byResultSet) {
            // An empty id means no set has been chosen and passes nothing, even results that carry
            // no result set themselves.
            if (filter.resultSetId.empty() || r.resultSetId != filter.resultSetId) continue;
        } else {
            const std::optional<dbf::Date> d = am7Date(r.date);
            // Both bounds are inclusive, so equal bounds pass the results of that single day. A
            // missing bound passes nothing, and a result whose date cannot be read is dropped.
            if (!filter.after || !filter.before || !d || *d < *filter.after || *d > *filter.before) continue;
        }
        out.push_back(i);
    }
    return out;
}

// The same function must supply the keys offered for mapping and the keys looked up at staging,
// since the two are matched as text. A grade set with id 7, name Levels and no matching period
// gives "7:Levels:[] to []:4" for the value 4.
Am7ValueKey am7ValueKey(const Am7File &file, const Am7Aspect &aspect, const Am7Result &result) {
    Am7ValueKey k;
    k.gradesetId = aspect.gradesetId;
    const Am7Gradeset *g = file.gradeset(aspect.gradesetId);
    if (g) {
        k.gradesetName = g->name;
        const std::optional<dbf::Date> day = am7Date(result.date);
        // The last period in force on the result's date.
        if (day)
            for (const Am7Period &p : g->periods) {
                const std::optional<dbf::Date> start = am7Date(p.start), end = am7Date(p.end);
                // Start and end days both count as inside. An empty end leaves the period open,
                // but an end that is present and unreadable rules the period out, as does an
                // unreadable start. The loop runs on after a match so that the last one stays.
                if (start && *start <= *day && (p.end.empty() || (end && *end >= *day))) {
                    k.start = p.start;
                    k.end = p.end;
                }
            }
    }
    // The dates enter the key as the file's own text, so two spellings of one day would give two
    // different keys.
    k.key = k.gradesetId + ":" + k.gradesetName + ":[" + k.start + "] to [" + k.end + "]:" + result.value;
    return k;
}

namespace {

// A stored zero counts as empty, so a subject's value may still fill the field.
bool empty(const StagedScores &s, const char *field) {
    const auto it = s.scores.find(field);
    return it == s.scores.end() || it->second == 0;
}

}  // namespace

// The input's file, results and scoreOf must be set, as they are used unchecked; targetOf and
// nearestNc may be left out. Without targetOf no result has a target, and without nearestNc the
// plain averages are stored.
std::vector<StagedScores> buildAm7StagedScores(const Am7StagingInput &in) {
    const Am7File &file = *in.file;
    // The students' results grouped once, each group in file order.
    std::unordered_map<std::string, std::vector<std::size_t>> byStudent;
    std::vector<std::string> students;
    for (std::size_t i : *in.results) {
        const std::string key = trimmedText(file.results[i].student);
        auto [it, added] = byStudent.try_emplace(key);
        // The map has no useful order, so the distinct keys are gathered separately and sorted,
        // which makes the row order repeatable.
        if (added) students.push_back(key);
        it->second.push_back(i);
    }
    std::sort(students.begin(), students.end());
    std::vector<StagedScores> out;
    out.reserve(students.size());
    for (const std::string &student : students) {
        const std::vector<std::size_t> &rows = byStudent[student];
        const Am7Result &first = file.results[rows.front()];
        StagedScores s;
        // One-based position of the student's first filtered result within the whole file, not
        // within the filtered list.
        s.row = static_cast<int>(rows.front() + 1);
        s.upn = student;
        s.surname = first.surname;
        s.forename = first.forename;
        s.dob = am7Date(first.dob);
        s.sex = sexCode(first.gender);
        double mflSum = 0, reSum = 0;
        int mflCount = 0, reCount = 0;
        // The two average flags drop when the subject itself is given. The two mark flags record
        // that a value came from ENGLISH, so that a later SPK_LIST may replace it.
        bool mflAverage = true, reAverage = true, speakingMark = false, listeningMark = false;
        auto set = [&](const char *f, double v) { s.scores[f] = v; };
        for (std::size_t i : rows) {
            const Am7Result &r = file.results[i];
            const Am7Aspect *aspect = file.aspect(r.aspectId);
            if (!aspect) continue;
            const std::string target = in.targetOf ? in.targetOf(aspect->name) : std::string();
            if (target.empty()) continue;
            const std::optional<double> score = in.scoreOf(am7ValueKey(file, *aspect, r).key);
            // Zero and negative scores are left out entirely, so they neither overwrite a field
            // nor lower an average.
            if (!score || *score <= 0) continue;
            const double v = *score;
            const std::string &t = target;
            if (t == "DATA") {
                // Values below 9 are not stored for DATA, and the MATHS branch keeps the same
                // limit when it fills the field.
                if (v >= 9) set("DATA", v);
            } else if (t == "INTERACT" || t == "INDEPEND" || t == "ATTENTION") {
                s.scores[t] = std::min(v, 16.0);
            } else if (t == "RE" || t == "MFL") {
                s.scores[t] = v;
                (t == "RE" ? reAverage : mflAverage) = false;
            } else if (t == "ENGLISH") {
                // With READING at 21, an ENGLISH of 27 leaves READING alone and puts 27 in the
                // other three fields. A following SPK_LIST of 15 then sets SPEAKING and LISTENING
                // to 15, because both are marked as coming from ENGLISH.
                if (empty(s, "SPEAKING")) {
                    set("SPEAKING", v);
                    speakingMark = true;
                }
                if (empty(s, "LISTENING")) {
                    set("LISTENING", v);
                    listeningMark = true;
                }
                for (const char *f : {"READING", "WRITING"})
                    if (empty(s, f)) set(f, v);
            } else if (t == "SPK_LIST") {
                if (empty(s, "SPEAKING") || speakingMark) set("SPEAKING", v);
                if (empty(s, "LISTENING") || listeningMark) set("LISTENING", v);
            } else if (t == "MATHS") {
                for (const char *f : {"USING", "NUMBER", "SHAPE"})
                    if (empty(s, f)) set(f, v);
                if (empty(s, "DATA") && v >= 9) set("DATA", v);
            } else if (t == "SCIENCE") {
                for (const char *f : {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC"})
                    if (empty(s, f)) set(f, v);
            } else if (t == "PERS_SOC") {
                for (const char *f : {"INTERACT", "INDEPEND", "ATTENTION"})
                    if (empty(s, f)) set(f, std::min(v, 16.0));
            } else if (t == "MFL1" || t == "MFL2" || t == "MFL3" || t == "MFL4") {
                // Parts are only summed here, since the average has to wait until all of the
                // student's results have been seen.
                mflSum += v;
                ++mflCount;
            } else if (t == "RE1" || t == "RE2") {
                reSum += v;
                ++reCount;
            } else if (std::find(kStagedAspects.begin(), kStagedAspects.end(), t) != kStagedAspects.end()) {
                s.scores[t] = v;
            }
        }
        // Parts of 15 and 21 average to 18, which nearestNc may then adjust. A subject value given
        // anywhere among the student's results suppresses this, whatever the order.
        if (mflAverage && mflCount > 0 && mflSum > 0) set("MFL", in.nearestNc ? in.nearestNc(mflSum / mflCount) : mflSum / mflCount);
        if (reAverage && reCount > 0 && reSum > 0) set("RE", in.nearestNc ? in.nearestNc(reSum / reCount) : reSum / reCount);
        // A student is kept even if none of the results gave a score; the row then has an identity
        // and no scores.
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace tarlo::imports::assessment
