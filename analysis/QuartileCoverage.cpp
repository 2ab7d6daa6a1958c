/*
 * Finds, for the subject of each bar, which start results have quartile rows in the table, and
 * words the warning about the gaps. CheckQuartilePublication sizes the result with reset, cuts the
 * names out of the start index and runs checkSubject for one bar after another, which fills that
 * bar's entries and widens the overall extremes. Extremes are compared as positions in the start
 * index, not as text. describe then works from the filled result alone, without the table.
 */
#include "analysis/QuartileCoverage.h"

#include <algorithm>

#include "core/base/Text.h"
#include "core/modules/TableComponent.h"

namespace tarlo::analysis {

namespace {

// A start result as shown: P levels as they stand, NC results with an "L" before them.
std::string startResultText(const std::string &result) {
    return result.empty() || result[0] == 'P' ? result : "L" + result;
}

void checkSubject(core::TableComponent &q, const QuartileRequest &r, const std::vector<std::string> &names,
                  const std::string &code, std::size_t bar, QuartileCoverage &c) {
    const std::string order = q.order();
    // The code is padded to ten characters so that a short code does not also match a longer one
    // beginning with the same letters.
    const std::string key = r.startKs + r.endKs + core::padRight(code, 10);
    q.setOrder("KSSUBJRES");
    int counted = 0, lowest = 99, highest = -99;
    std::string lowText, highText;
    // This subject's extremes count towards the overall ones only once it passes.
    const int start = q.fieldIndex("START_RES");
    bool bad = false;
    std::string badResult;
    // The partial seek finds the first row of the subject; the walk ends at the first row whose
    // key no longer begins with the wanted one.
    for (bool on = q.seek(key, dbf::SeekMode::Partial); on && !q.eof(); on = q.next()) {
        if (q.keyValue("KSSUBJRES").compare(0, key.size(), key) != 0) break;
        const std::string result = core::trimmed(q.field(start).asText());
        const auto it = std::find(names.begin(), names.end(), result);
        if (it == names.end()) {
            bad = true;
            badResult = result;
            break;
        }
        const int pos = static_cast<int>(it - names.begin());
        ++counted;
        if (pos < lowest) lowest = pos, lowText = result;
        if (pos > highest) highest = pos, highText = result;
    }
    q.setOrder(order);
    // An unknown start leaves the bar as reset made it, so it reads as unpublished. The table's
    // order is already restored by then.
    if (bad) {
        c.unknownStarts.push_back("Start result " + badResult + " not found in list for " + r.startKs);
        return;
    }
    if (counted == 0) return;
    c.QuartilesPublished[bar] = true;
    // Rows are counted, one expected for each start result: with ncStarts at 9, the bar is
    // complete at 20 rows.
    c.AllStartsPublished[bar] = counted == r.ncStarts + 11;
    c.LowestStartResults[bar] = startResultText(lowText);
    c.HighestStartResults[bar] = startResultText(highText);
    if (lowest < c.overallLowest) c.overallLowest = lowest, c.OverallLowestStart = lowText;
    if (highest > c.overallHighest) c.overallHighest = highest, c.OverallHighestStart = highText;
}

}  // namespace

void QuartileCoverage::reset(std::size_t bars) {
    QuartilesPublished.assign(bars, false);
    AllStartsPublished.assign(bars, false);
    LowestStartResults.assign(bars, {});
    HighestStartResults.assign(bars, {});
    OverallLowestStart.clear();
    OverallHighestStart.clear();
    // The first position found replaces both values: 4 is below 99 and above -99.
    overallLowest = 99;
    overallHighest = -99;
    unknownStarts.clear();
}

std::string QuartileCoverage::describe(int bar, const std::string &s, const std::string &e) const {
    if (bar >= 0) {
        const std::size_t i = static_cast<std::size_t>(bar);
        if (i >= QuartilesPublished.size()) return {};
        if (AllStartsPublished[i]) return {};
        if (QuartilesPublished[i])
            return "PM quartiles published only for " + s + " results between " + LowestStartResults[i] + " and " +
                   HighestStartResults[i];
        return "No PM quartiles published for " + s + " to " + e;
    }
    // With no bars, all_of is true and the text is empty. The tests below run from full to partial
    // cover, so their order matters.
    const auto all = [](const std::vector<bool> &v) { return std::all_of(v.begin(), v.end(), [](bool b) { return b; }); };
    const auto any = [](const std::vector<bool> &v) { return std::any_of(v.begin(), v.end(), [](bool b) { return b; }); };
    if (all(AllStartsPublished)) return {};
    if (all(QuartilesPublished))
        return "PM quartiles published only for " + s + " results between " + OverallLowestStart + " and " +
               OverallHighestStart;
    if (any(QuartilesPublished))
        return "PM quartiles published for some subjects for " + s + " results between " + OverallLowestStart +
               " and " + OverallHighestStart;
    return "No PM quartiles published for these subjects for " + s + " to " + e;
}

QuartileCoverage CheckQuartilePublication(core::TableComponent &q, const QuartileRequest &r) {
    QuartileCoverage c;
    c.reset(r.subjects.size());
    std::vector<std::string> names;
    // "P4=..." gives "P4"; an entry without "=" is taken whole.
    for (const std::string &entry : r.startIndex) names.push_back(entry.substr(0, entry.find('=')));
    if (q.isOpen())
        for (std::size_t i = 0; i < r.subjects.size(); ++i) checkSubject(q, r, names, r.subjects[i], i, c);
    // The overall texts stay bare until the last subject is done and get their "L" just once,
    // here.
    c.OverallLowestStart = startResultText(c.OverallLowestStart);
    c.OverallHighestStart = startResultText(c.OverallHighestStart);
    return c;
}

}  // namespace tarlo::analysis
