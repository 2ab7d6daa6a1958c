/*
 * Judges the record a data set currently stands on and changes nothing in it. A set of field names
 * chosen by the data set's name tells where to read, and the text read is then tested against a
 * lookup list or a number range. An absent field reads as empty text, so each check decides for
 * itself whether a blank passes. The checks keep no state between calls and can run in any order.
 */
#include "validation/ValidationChecks.h"

#include <charconv>

#include "core/base/Text.h"

namespace tarlo::validation {

using core::listIndexOf;
using core::listIndexOfName;
using core::StringList;

namespace {

// Both helpers test for an index of 0 or more, because 0 is the first entry and a miss is
// negative. isEntry compares whole entries, isName the name by which an entry is looked up.
bool isEntry(const StringList &list, std::string_view text) { return listIndexOf(list, text) >= 0; }
bool isName(const StringList &list, std::string_view text) { return listIndexOfName(list, text) >= 0; }

// The number a whole text is; nothing for text that is not one.
bool numberOf(std::string_view text, double &out) {
    const std::string t = core::trimmed(text);
    if (t.empty()) return false;
    const char *end = t.data() + t.size();
    // The number must reach the end of the text: "12a" stops at the "a" and is refused, though out
    // already holds 12. Use out only when the answer is true. The decimal sign is a point whatever
    // the locale.
    const auto r = std::from_chars(t.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Empty, or a number from 1 to 22.
bool isSourceScore(std::string_view text) {
    // A score that was not given passes, but a given 0 does not: "" and "22" are accepted, "0" and
    // "22.5" are refused.
    if (core::trimmed(text).empty()) return true;
    double v = 0;
    return numberOf(text, v) && v >= 1 && v <= 22;
}

// Type 0 and numbers without a case of their own get the full list, so an unknown scale type does
// not fail here.
const StringList &keysOfScale(const core::LookupLists &lists, int scaleType) {
    switch (scaleType) {
    case 1: return lists.PsdLevelKeys;
    case 2: return lists.NcOnlyLevelKeys;
    default: return lists.FullLevelKeys;
    }
}

// Target fields are built from a prefix and a year suffix, so a prefix "X" gives "X_T1" or "X_T2";
// result fields are named in full. An aspect beyond the end of the list used makes at() throw.
std::string aspectField(const core::AspectVocabulary &aspects, std::size_t aspect, ResultKind kind) {
    switch (kind) {
    case ResultKind::Targets1: return aspects.AspectTargetPrefixes.at(aspect) + "_T1";
    case ResultKind::Targets2: return aspects.AspectTargetPrefixes.at(aspect) + "_T2";
    default: return aspects.AspectResultFields.at(aspect);
    }
}

bool isSimsData(const ValidationDataSet &ds) { return core::equalsAsciiNoCase(ds.name(), "taSimsData"); }

}  // namespace

// The sets are built once and last as long as the program, so callers may keep the reference. The
// data set's name is compared without regard to case, and a name not listed below gets the staged
// set, which differs from the pivats one only in SEX for GENDER.
const ValidationFieldNames &validationFieldNamesFor(std::string_view dataSetName) {
    auto is = [&](std::string_view n) { return core::equalsAsciiNoCase(dataSetName, n); };
    static const ValidationFieldNames sims{"CHOSENNAME", "SURNAME",       "DATEOFBIRTH", "GENDER",     "ADMISSIONNUMBER",
                                           "REGGROUP",   "ETHNICITYCODE", "SENSTATUS",   "TONGUECODE", "NCYEARACTUAL"};
    static const ValidationFieldNames xml{"FORENAME", "SURNAME",   "DOB",          "GENDER",   "ADMISSIONNUMBER",
                                          "REGGROUP", "ETHNICITY", "SENprovision", "LANGUAGE", "NCYEARACTUAL"};
    static const ValidationFieldNames csv{"FORENAME", "SURNAME",   "DOB",       "GENDER",    "ADNO",
                                          "CLASS",    "ETHNICITY", "SENSTATUS", "FIRSTLANG", "NCYEAR"};
    static const ValidationFieldNames pivats{"FORENAME", "SURNAME",   "DOB",        "GENDER",     "ADNO",
                                             "CLASS",    "ETHNICITY", "SEN_STATUS", "FIRST_LANG", "NC_YEAR"};
    static const ValidationFieldNames assessed{"FORENAME", "SURNAME", "DOB", "SEX", "", "", "", "", "", ""};
    static const ValidationFieldNames staged{"FORENAME", "SURNAME",   "DOB",        "SEX",        "ADNO",
                                             "CLASS",    "ETHNICITY", "SEN_STATUS", "FIRST_LANG", "NC_YEAR"};
    if (is("taSimsData")) return sims;
    if (is("taXmlPupilData")) return xml;
    if (is("taInterimCSV") || is("taInterimCSVLaModule")) return csv;
    if (is("taInterimPivats")) return pivats;
    if (is("taInterimBSquared") || is("taInterimBareOnline") || is("taInterimCTF")) return assessed;
    return staged;
}

bool IsValidCodeForScale(const core::LookupLists &lists, std::string_view code, int scaleType) {
    return isEntry(keysOfScale(lists, scaleType), code);
}

// A pupil counts as on roll with an admission date and no leaving date. This data set has its own
// names for the two dates, which the shared field names do not cover.
bool IsValidMisNcYear(const ValidationDataSet &ds, const core::LookupLists &lists) {
    const bool sims = isSimsData(ds);
    const bool admitted = !ds.text(sims ? "ADMISSIONDATE" : "DOA").empty();
    const bool left = !ds.text(sims ? "LEAVINGDATE" : "DOL").empty();
    // The NC year under the data set's own name: the CSV staging tables call it NCYEAR.
    const std::string ncYear = ds.text(validationFieldNamesFor(ds.name()).ncYear);
    // On roll, the year must be in the list, so a blank passes only if the list holds one.
    // Otherwise it must be blank: a pupil with a leaving date and year "4" fails.
    if (admitted && !left) return isEntry(lists.NcYearList, ncYear);
    return ncYear.empty();
}

// A blank year group passes; a given one must be a number from -2 to 14, both ends included.
bool IsValidYearGroup(const ValidationDataSet &ds) {
    const std::string text = ds.text("YEAR_GRP");
    double v = 0;
    if (text.empty()) return true;
    return numberOf(text, v) && v >= -2 && v <= 14;
}

// Each need may be blank, but a given one must be known and may not occur twice. Gaps are allowed:
// a blank first need with a valid second one passes.
bool AreValidCensusNeeds(const ValidationDataSet &ds, const core::LookupLists &lists) {
    const std::string need[3] = {ds.text("PLASCNEED1"), ds.text("PLASCNEED2"), ds.text("PLASCNEED3")};
    for (const std::string &n : need)
        if (!n.empty() && !isEntry(lists.NeedCodes, n)) return false;
    // Only given needs are compared, as two blanks would otherwise count as a duplicate. These two
    // tests cover all three pairs: first with second, first with third, second with third.
    if (!need[0].empty() && (core::equalsAsciiNoCase(need[0], need[1]) || core::equalsAsciiNoCase(need[0], need[2])))
        return false;
    if (!need[1].empty() && core::equalsAsciiNoCase(need[1], need[2])) return false;
    return true;
}

bool IsValidFirstLanguage(const ValidationDataSet &ds, const core::LookupLists &lists, std::string_view mode) {
    const std::string code = ds.text(validationFieldNamesFor(ds.name()).firstLanguage);
    if (code.empty()) return true;
    // An import's file gives full codes ("ARAA"), which the pupil update maps to main codes; the
    // suite's own tables hold main codes only.
    const bool fileCodes = mode == "InterimData" || mode == "PreInterimData";
    return isName(fileCodes ? lists.LanguageCodeMap : lists.LanguageNames, code);
}

bool IsValidSenStatus(const ValidationDataSet &ds, const core::LookupLists &lists) {
    const std::string code = ds.text(validationFieldNamesFor(ds.name()).senStatus);
    return code.empty() || isName(lists.SenStatusNames, code);
}

bool IsValidEthnicity(const ValidationDataSet &ds, const core::LookupLists &lists, std::string_view mode) {
    const std::string code = ds.text(validationFieldNamesFor(ds.name()).ethnicity);
    if (code.empty()) return true;
    return isName(mode == "InterimData" ? lists.EthnicityCodeMap : lists.EthnicityCategories, code);
}

bool IsValidLearningDifficulty(const ValidationDataSet &ds, const core::LookupLists &lists) {
    const std::string code = ds.text("LEARN_DIFF");
    return code.empty() || isEntry(lists.LearningDifficultyCodes, code);
}

bool AreValidOtherNeeds(const ValidationDataSet &ds, const core::AspectVocabulary &aspects, std::string_view mode) {
    const std::string first = ds.text("OTHERNEED1");
    const std::string second = ds.text("OTHERNEED2");
    // At least one need is blank here, so given is the other one, or blank when both are. With a
    // blank first and "None" second, only "None" is looked up.
    if (mode == "ImportCSVLaModule" && (first.empty() || second.empty())) {
        const std::string &given = first.empty() ? second : first;
        return given.empty() || isEntry(aspects.OtherNeedCodes, given);
    }
    if (first.empty() || second.empty()) return false;
    if (!isEntry(aspects.OtherNeedCodes, first) || !isEntry(aspects.OtherNeedCodes, second)) return false;
    // "None" may stand in both fields, since it says there is no need; another code given twice
    // fails.
    return first != second || first == "None";
}

// Each aspect's code must be in the key list of that aspect's own scale, and the first miss fails
// the record. A blank has no exception here: it passes only if the scale's list holds it.
bool AreResultsValid(const ValidationDataSet &ds, const CheckLists &lists, ResultKind kind) {
    const std::size_t n = std::min<std::size_t>(core::kAspectCount, lists.aspects.AspectResultFields.size());
    for (std::size_t a = 0; a < n; ++a)
        if (!IsValidCodeForScale(lists.lists, ds.text(aspectField(lists.aspects, a, kind)),
                                 lists.lists.AspectLevelTypes[a]))
            return false;
    return true;
}

// Complete means a number other than 0 for every aspect read. Blank, "0" and "0.00" are all
// incomplete, even where AreResultsValid accepts them as codes, so the two checks answer different
// questions.
bool AreResultsComplete(const ValidationDataSet &ds, const CheckLists &lists, ResultKind kind) {
    const std::size_t n = std::min<std::size_t>(core::kAspectCount, lists.aspects.AspectResultFields.size());
    for (std::size_t a = 0; a < n; ++a) {
        const std::string code = ds.text(aspectField(lists.aspects, a, kind));
        double v = 0;
        if (!numberOf(code, v) || v == 0) return false;
    }
    return true;
}

// The variant's name decides which maps apply. With a name other than the two below no score is
// looked at and the record passes.
bool AreValidPivatsScores(const ValidationDataSet &ds, const core::LookupLists &lists,
                          const core::ImportSourceTexts &pivats) {
    if (pivats.PivatsVariantName == "PIVATS 4") {
        // A score column holds a number: 0 reads "0.00" in the staging table, "0" in the lists.
        const auto score = [&ds](const std::string &field) {
            const std::string text = ds.text(field);
            double v = 0;
            // "0.00" becomes "0" so that the map lookup finds it. Other text, blanks included, is
            // looked up as it stands, so "2.50" would need an entry of exactly that form.
            return numberOf(text, v) && v == 0 ? std::string("0") : text;
        };
        for (const std::string &field : pivats.PivatsScoreFields) {
            // These three fields are looked up in a map of their own; the rest share the other
            // one.
            const bool personal = field == "INTERACT" || field == "INDEPEND" || field == "ATTENTION";
            if (!isName(personal ? lists.PivatsPsdLevelMap : lists.PivatsNcLevelMap, score(field))) return false;
            // The three parts are checked only when ICT is among the variant's score fields, and
            // each must be in the map as well.
            if (field == "ICT")
                for (const char *part : {"ICT1", "ICT2", "ICT3"})
                    if (!isName(lists.PivatsNcLevelMap, score(part))) return false;
        }
        return true;
    }
    // Here one map serves all the fields, and zeros are not rewritten before the lookup.
    if (pivats.PivatsVariantName == "PIVATS 5") {
        for (const std::string &field : pivats.PivatsScoreFields)
            if (!isName(lists.Pivats5OutcomeMap, ds.text(field))) return false;
    }
    return true;
}

// The fields come from the lookup lists, so a list without fields lets every record pass. Blank
// scores pass too, through isSourceScore.
bool AreValidBSquaredScores(const ValidationDataSet &ds, const core::LookupLists &lists) {
    for (const std::string &field : lists.BSquaredSourceFields)
        if (!isSourceScore(ds.text(field))) return false;
    return true;
}

bool AreValidBareOnlineScores(const ValidationDataSet &ds, const core::LookupLists &lists) {
    for (const std::string &field : lists.BareOnlineSourceFields)
        if (!isSourceScore(ds.text(field))) return false;
    return true;
}

}  // namespace tarlo::validation
