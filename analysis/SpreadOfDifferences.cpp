/*
 * Turns the comparison rows of one bar into counted bands and the pupil lines behind them.
 * BuildSpreadOfDifferences first has loadSpreadData copy the comparable pupils with their
 * differences, then takes the lowest and highest difference to lay out the bands. A second walk
 * over the copied rows sorts each pupil into a band, and a last loop over the bands fills in
 * bounds, share, standing and lines and writes the band table. The spread table must already be in
 * DIFFERENCE order, since its first and last rows are read as the extremes.
 */
#include "analysis/SpreadOfDifferences.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableComponent.h"
#include "core/conversions/Calculate.h"

namespace tarlo::analysis {

namespace {

// Bounds and differences are read to the hundredth.
constexpr double kTolerance = 1e-9;

// The plus sign depends on the written text as well as the value: 0.001 at two places is written
// "0.00" and stays without a sign, while 0.25 becomes "+0.25".
std::string signedFixed(double v, int places) {
    std::string text = core::fixedText(v, places);
    return v > 0 && text.find_first_not_of("0.") != std::string::npos ? "+" + text : text;
}

std::string text(const core::TableComponent &t, const char *field) { return core::trimmed(t.field(field).asText()); }

// The fraction is cut off, not rounded, so a percentile of 2.9 counts as 2 and falls outside the 3
// to 97 range, while 97.6 counts as 97 and stays in.
int whole(const core::TableComponent &t, const char *field) {
    return static_cast<int>(std::trunc(t.field(field).asNumber()));
}

// SpreadData.dbf: the comparable pupils of the bar with their difference.
void loadSpreadData(core::TableComponent &data, core::TableComponent &spread, bool percentiles) {
    spread.zap();
    for (bool on = data.first(); on && !data.eof(); on = data.next()) {
        if (text(data, "START_LVL").empty() || text(data, "END_LVL").empty()) continue;
        const int startPctl = whole(data, "START_PCTL"), endPctl = whole(data, "END_PCTL");
        if (startPctl < 3 || startPctl > 97 || endPctl < 3 || endPctl > 97) continue;
        spread.append();
        for (const char *f : {"RECNO", "SCHOOL_NUM", "FULLNAME", "LEARN_DIFF", "OTHERNEED1", "OTHERNEED2", "START_LVL",
                              "END_LVL", "USES_GCSE"})
            spread.setField(f, data.field(f));
        // Start percentile 40 and end percentile 52 give 12; in points, an end score of 27 against
        // an expected 28.5 gives -1.5.
        const double difference = percentiles ? static_cast<double>(endPctl - startPctl)
                                              : data.field("END").asNumber() - data.field("EXPECTED").asNumber();
        core::CursorRecord(spread).set(fields::SpreadData::DIFFERENCE, difference);
        spread.post();
    }
    // The caller's table is left on its first row, not at the end where the walk stopped.
    data.first();
}

// The record number before "=" is the name part of the line; what follows is the text. The four
// spaces set pupils in under their result type heading.
std::string pupilLine(const core::TableComponent &row, const SpreadRequest &r, CompDataNames &names) {
    std::string line = std::to_string(static_cast<long long>(row.field("RECNO").asNumber())) + "=";
    if (r.splitByGcse) line += "    ";
    if (r.schoolNumbers) line += text(row, "SCHOOL_NUM") + ", ";
    line += names.of(row) + " " +
            core::DescribePupilNeeds(text(row, "LEARN_DIFF"), text(row, "OTHERNEED1"), text(row, "OTHERNEED2")) + ": ";
    line += text(row, "START_LVL") + " to " + text(row, "END_LVL") + ", ";
    const double d = row.field("DIFFERENCE").asNumber();
    line += r.percentiles ? signedFixed(d, 0) : "Expected " + signedFixed(d, 2);
    return line;
}

SpreadStanding standingOf(const SpreadGeometry &g, int band, const SpreadRequest &r) {
    // In points there is no Meets: with 8 bands, 0 to 3 are Below and 4 upwards, appended ones
    // included, are Above.
    if (!r.percentiles) return band < g.bands / 2.0 ? SpreadStanding::Below : SpreadStanding::Above;
    if (g.bound(band) + kTolerance < r.lowThreshold) return SpreadStanding::Below;
    // A band meets expectation only if it lies wholly within the thresholds. With thresholds -5
    // and 5 and a width of 10, the band from -5 to 5 meets, the one from -15 to -5 is Below and
    // the one from 5 to 15 is Above.
    if (g.bound(band + 1) <= r.highThreshold + kTolerance) return SpreadStanding::Meets;
    return SpreadStanding::Above;
}

}  // namespace

std::string spreadResultTypeHeading(char kind, bool endsAtTarget) {
    const std::string what = endsAtTarget ? "target" : "result";
    if (kind == 'A')
        return "Pupils for whom KS4 " + what + " based on " + (endsAtTarget ? "predicted GCSE grade" : "GCSE result");
    if (kind == 'B') return "Pupils for whom KS4 " + what + " based on P Level or NC Level";
    return "Pupils for whom KS4 " + what + " basis undefined";
}

SpreadOfDifferences BuildSpreadOfDifferences(const SpreadTablesIn &tables, const SpreadRequest &r) {
    loadSpreadData(tables.compData, tables.spreadData, r.percentiles);
    core::TableComponent &spread = tables.spreadData;
    SpreadOfDifferences out;
    // With no comparable pupils both stay 0, and the geometry still gives a set of empty bands.
    double lowest = 0, highest = 0;
    if (spread.first() && !spread.eof()) {
        lowest = spread.field("DIFFERENCE").asNumber();
        spread.last();
        highest = spread.field("DIFFERENCE").asNumber();
    }
    out.geometry = r.percentiles ? percentileSpreadGeometry(lowest, highest, r.lowThreshold, r.highThreshold)
                                 : pointsSpreadGeometry(lowest, highest);
    const SpreadGeometry &g = out.geometry;
    out.bands.assign(static_cast<std::size_t>(g.bands), {});
    // The lines of each band by result type: GCSE ("A"), levels ("B"), undefined.
    std::vector<std::array<std::vector<std::string>, 3>> collected(static_cast<std::size_t>(g.bands));
    CompDataNames names(tables.names);
    for (bool on = spread.first(); on && !spread.eof(); on = spread.next()) {
        ++out.shown;
        // Below the lowest bound counts in the first band; above the highest, bands are appended.
        const int i = std::max(g.bandOf(spread.field("DIFFERENCE").asNumber()), 0);
        // Both lists grow together because they share the band index. With 8 bands, a pupil at
        // index 9 makes 10, and band 8 is kept with a count of 0.
        if (i >= static_cast<int>(out.bands.size())) {
            out.bands.resize(static_cast<std::size_t>(i) + 1);
            collected.resize(static_cast<std::size_t>(i) + 1);
        }
        const std::string kind = text(spread, "USES_GCSE");
        // Anything but "A" or "B", an empty field included, goes to the undefined list.
        const std::size_t k = kind == "A" ? 0 : kind == "B" ? 1 : 2;
        ++out.bands[static_cast<std::size_t>(i)].count;
        collected[static_cast<std::size_t>(i)][k].push_back(pupilLine(spread, r, names));
    }
    core::TableComponent &bandTable = tables.spreadBands;
    bandTable.zap();
    for (int i = 0; i < static_cast<int>(out.bands.size()); ++i) {
        SpreadBand &b = out.bands[static_cast<std::size_t>(i)];
        b.number = i;
        b.low = core::fixedText(g.bound(i), 2);
        b.high = core::fixedText(g.bound(i + 1), 2);
        // The share is of the whole bar, not of the pupils shown: 3 pupils out of a group of 12
        // make 25. Pupils left out as not comparable therefore keep the shares from adding up to
        // 100.
        b.percentOfGroup = r.groupCount > 0 ? b.count * 100.0 / r.groupCount : 0;
        b.standing = standingOf(g, i, r);
        const auto &lines = collected[static_cast<std::size_t>(i)];
        for (std::size_t k = 0; k < 3; ++k) {
            if (lines[k].empty()) continue;
            // Split by result type under its heading; otherwise every pupil of the band, whatever
            // the result type, so that no counted pupil is missing from its list.
            if (r.splitByGcse) b.lines.push_back("ResultType=" + spreadResultTypeHeading("ABX"[k], r.endsAtTarget));
            // Without headings the band still lists GCSE pupils first, then levels, then
            // undefined, each part in the table's order.
            b.lines.insert(b.lines.end(), lines[k].begin(), lines[k].end());
        }
        bandTable.append();
        namespace B = fields::SpreadBands;
        core::CursorRecord row(bandTable);
        row.set(B::BAND_NUM, i);
        row.set(B::BAND_LOW, b.low);
        row.set(B::BAND_HIGH, b.high);
        row.set(B::BAND_COUNT, b.count);
        bandTable.post();
    }
    spread.first();
    return out;
}

}  // namespace tarlo::analysis
