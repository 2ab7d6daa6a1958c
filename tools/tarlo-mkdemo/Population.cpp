/*
 * Builds the demo population in memory: authorities, schools, pupils, a record for each year a
 * pupil is held, and the audit rows that explain those records. Builder loads the reference
 * tables, chooses the schools, shares the pupils out among them and makes them one after another.
 * A pupil's years are worked through from arrival onwards, because each year's levels rest on
 * those of the year before. Random draws come from streams keyed by seed and pupil, so the order
 * of the draws matters, while UPN and admission counters are shared between pupils. School, LA and
 * Vorn trees branch at several points.
 */
#include "tools/tarlo-mkdemo/Population.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tools/tarlo-mkdemo/Random.h"

namespace tarlo::mkdemo {

namespace {

using dbf::Date;

// ---- Levels --------------------------------------------------------------------------------

struct Point {
    // The key that ends up in results and targets. Zero stands for no result throughout, so
    // callers test a code simply for being non-zero.
    int code;
    double score;
};

// One scale of PData.dbf in ascending score: the codes a result of that scale may take.
class LevelScale {
public:
    // Points go in unsorted; sort() has to run after the last add, because codeFor, below, above
    // and top all rely on ascending scores.
    void add(int code, double score) { points_.push_back({code, score}); }
    void sort() {
        // A stable sort keeps points of equal score in table order, so the choice between them
        // does not depend on the library. Of such equals codeFor returns the last, as its scan
        // overwrites the code each time.
        std::stable_sort(points_.begin(), points_.end(),
                         [](const Point &a, const Point &b) { return a.score < b.score; });
    }
    // The highest point at or below the score. Below the first point: the first point, or none
    // (0) on a scale that starts above the P levels.
    int codeFor(double score, bool floorToFirst) const {
        int code = floorToFirst && !points_.empty() ? points_.front().code : 0;
        // The whole list is scanned and the last match wins, which is the highest only because the
        // points are sorted. With points at 1, 2 and 3, a score of 2.7 gives the code at 2. The
        // 1e-9 keeps a score that rounding left a hair under a point from dropping to the point
        // below.
        for (const Point &p : points_)
            if (p.score <= score + 1e-9) code = p.code;
        return code;
    }
    double scoreOf(int code) const {
        // An unknown code, 0 included, falls through to a score of 0, so comparisons rank "no
        // result" at the bottom.
        for (const Point &p : points_)
            if (p.code == code) return p.score;
        return 0;
    }
    // The point just below, or 0.
    int below(int code) const {
        // Starting at 1 means the lowest point has no predecessor and yields 0, the same answer as
        // a code that is not on this scale. Callers take 0 as "no earlier level to show".
        for (std::size_t i = 1; i < points_.size(); ++i)
            if (points_[i].code == code) return points_[i - 1].code;
        return 0;
    }
    // The point just above, or the code itself at the top.
    int above(int code) const {
        // The loop stops one short of the end, so the top code comes back unchanged, and so does a
        // code the scale does not hold.
        for (std::size_t i = 0; i + 1 < points_.size(); ++i)
            if (points_[i].code == code) return points_[i + 1].code;
        return code;
    }
    double top() const { return points_.empty() ? 0 : points_.back().score; }

private:
    std::vector<Point> points_;
};

// The three scales are views of one table and may share codes. Look a code up on the scale of its
// own aspect, since its neighbours can differ from scale to scale.
struct Levels {
    LevelScale full, psd, ncOnly;
    const LevelScale &of(Scale s) const { return s == Scale::Psd ? psd : s == Scale::NcOnly ? ncOnly : full; }
};

// One pass over the table feeds all three scales; a row with several flags set joins several of
// them. The sorting waits until every row is in.
Levels loadLevels(const ReferenceTable &pdata) {
    Levels levels;
    for (std::size_t r = 0; r < pdata.rows.size(); ++r) {
        const int code = static_cast<int>(pdata.number(r, "PKEY"));
        const double score = pdata.number(r, "PSCORE");
        if (pdata.logical(r, "FULL")) levels.full.add(code, score);
        if (pdata.logical(r, "PSD")) levels.psd.add(code, score);
        if (pdata.logical(r, "NC_ONLY")) levels.ncOnly.add(code, score);
    }
    levels.full.sort();
    levels.psd.sort();
    levels.ncOnly.sort();
    return levels;
}

// Row order is kept, because the position of an aspect is its index everywhere else: in
// kAspectOffset, in the results and in both target arrays. A TYPE other than PSD or NC_ONLY falls
// to the full scale.
std::vector<Aspect> loadAspects(const ReferenceTable &aspects) {
    std::vector<Aspect> out;
    for (std::size_t r = 0; r < aspects.rows.size(); ++r) {
        const std::string type = aspects.text(r, "TYPE");
        out.push_back({aspects.text(r, "RES_FNM"), aspects.text(r, "TGT_FNM"),
                       type == "PSD"       ? Scale::Psd
                       : type == "NC_ONLY" ? Scale::NcOnly
                                           : Scale::Full});
    }
    // The count must match exactly. Later loops run to kAspectCount and index the aspects and the
    // fixed-size arrays without checking again.
    if (out.size() != kAspectCount)
        throw ReferenceError(aspects.csvPath + ": " + std::to_string(out.size()) + " aspects, expected 26");
    return out;
}

// ---- Names and codes -------------------------------------------------------------------------

const char *const kBoys[] = {"Oliver", "Jack",  "Harry",  "Alfie",  "Charlie", "Thomas",   "William", "Joshua",
                             "George", "James", "Daniel", "Samuel", "Ethan",   "Mohammed", "Joseph",  "Dylan",
                             "Ryan",   "Lewis", "Liam",   "Kieran", "Tyler",   "Callum",   "Jayden",  "Aaron",
                             "Kacper", "Oskar", "Björn",  "Yusuf",  "Kwame",   "Tomás",    "Rhys",    "Aarav"};
// Lists are drawn from by position, so adding, removing or moving an entry can change the names
// that a given seed produces.
const char *const kGirls[] = {"Olivia",   "Ruby",  "Emily", "Grace",  "Jessica", "Chloe",  "Sophie", "Lily",
                              "Amelia",   "Evie",  "Ella",  "Katie",  "Megan",   "Holly",  "Aisha",  "Freya",
                              "Isabelle", "Mia",   "Lucy",  "Leah",   "Niamh",   "Erin",   "Zoë",    "Łucja",
                              "Zofia",    "Amara", "Siân",  "Chiara", "Priya",   "Maryam", "Renée",  "Hana"};
// Apostrophes, a hyphen, a space and letters beyond Latin-1, such as those in Wiśniewski and
// Nguyễn, occur here. Code that writes names in an 8-bit code page has to deal with characters it
// may lack.
const char *const kSurnames[] = {"Smith",      "Jones",     "Taylor",     "Brown",    "Williams",
                                 "Wilson",     "Johnson",   "Davies",     "Robinson", "Wright",
                                 "Thompson",   "Evans",     "Walker",     "White",    "Roberts",
                                 "Green",      "Hall",      "Wood",       "Jackson",  "Clarke",
                                 "Patel",      "Khan",      "Lewis",      "James",    "Phillips",
                                 "Mason",      "Mitchell",  "Rose",       "Davis",    "Rodriguez",
                                 "Cox",        "Alexander", "Morgan",     "Moore",    "Martin",
                                 "Price",      "Bell",      "Harris",     "Turner",   "Hughes",
                                 "Cooper",     "Ward",      "Edwards",    "Hill",     "Baker",
                                 "Shaw",       "Hussain",   "Ali",        "Begum",    "Ahmed",
                                 "O'Neill",    "O'Brien",   "McCarthy",   "Kowalski", "Nowak",
                                 "Wiśniewski", "Nguyễn",    "Trần",       "Şahin",    "Yılmaz",
                                 "Okafor",     "Mensah",    "Achterberg", "Müller",   "Fitzgerald-Hughes",
                                 "Ellis",      "Chapman",   "Lloyd",      "Owen",     "Gray",
                                 "Stewart",    "Kaur",      "Singh",      "Begović",  "Da Silva",
                                 "Ferreira",   "Costa",     "Pearson",    "Barker",   "Holmes"};
const char *const kSpecialClasses[] = {"Acorn", "Beech", "Cedar", "Damson", "Elm",   "Fir",
                                       "Hazel", "Larch", "Maple", "Oak",    "Rowan", "Willow"};
const char *const kNotes[] = {"Annual review held; parents attended and agreed the new targets.",
                              "Speech and language therapist visited; programme updated.",
                              "Moved to a quieter table in class, which has helped concentration.",
                              "Uses a communication book at home and at school.",
                              "Occupational therapy assessment requested.",
                              "Attendance has improved this term.",
                              "Took part in the school council for the first time.",
                              "New visual timetable introduced; settling well.",
                              "Reading assessed with the school's phonics check.",
                              "Transition meeting held with the receiving class teacher.",
                              "Needs extra time and a reader for written assessments.",
                              "Parents report good progress with independent dressing."};
// Each invented LA uses up one place, so the length of this list is also the limit on how many can
// be invented.
const char *const kPlaces[] = {"Ambleford",  "Castlebridge", "Dunmoor",    "Eastwold",  "Farrowdale", "Glenhurst",
                               "Harrowmere", "Ivydene",      "Kingsreach", "Longmarsh", "Millbrook",  "Northgate"};

// Taking the array by reference lets the compiler supply N, so the draw follows the list's length
// when entries are added. A plain pointer would not compile here.
template <std::size_t N>
const char *pick(Random &rng, const char *const (&list)[N]) {
    return list[rng.below(static_cast<int>(N))];
}

// Main codes, in first-seen order, of a code list whose rows group under their main code.
std::vector<std::string> mainCodes(const ReferenceTable &t) {
    // The linear search keeps the order of the table, which a set would lose; the codes are later
    // drawn by index, so that order is part of what a seed produces.
    std::vector<std::string> out;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        std::string code = t.text(r, "MAIN_CODE");
        if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
    }
    return out;
}

// The need codes of the School Census for a year: BESD became SEMH in 2015.
std::string censusCode(const std::string &need, int year) {
    // SEMH for 2014 gives BESD, for 2015 it stays SEMH. Only the census needs go through here; the
    // pupil's own need fields keep SEMH in every year.
    if (need == "SEMH" && year <= 2014) return "BESD";
    return need;
}

// UPN check letter: modulus 23 of the weighted characters 2 to 13.
char upnCheckLetter(const std::string &rest12) {
    // Twenty-three letters, without I, O and S, one for each remainder. For "301400216001" the
    // weighted sum is 6 + 4 + 20 + 16 + 9 + 60 + 13 = 128, the remainder by 23 is 13, and the
    // letter is P.
    static const char letters[] = "ABCDEFGHJKLMNPQRTUVWXYZ";
    int sum = 0;
    for (std::size_t i = 0; i < rest12.size(); ++i) {
        const char c = rest12[i];
        // A character that is not a digit counts as 0 but still takes up its position, so the
        // weights of those after it do not shift.
        int v = c >= '0' && c <= '9' ? c - '0' : 0;
        sum += v * static_cast<int>(i + 2);
    }
    return letters[sum % 23];
}

// Keeps the last two digits with a leading zero: 5 gives "05" and 16 gives "16". The number must
// not be negative.
std::string twoDigits(int n) {
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// Pads but never cuts: 42 at width 6 becomes "000042", while a number longer than the width comes
// back whole. The max with 0 stops the negative difference from turning into a huge unsigned
// length.
std::string padNumber(int n, int width) {
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

Date dateAfter(Date d, int days) { return Date{d.julian + days}; }

// Both ends can be drawn, hence the + 1. If last lies before first, the span is held at 1 and the
// result is first.
Date randomDate(Random &rng, Date first, Date last) {
    return Date{first.julian + rng.below(std::max(1, last.julian - first.julian + 1))};
}

// ---- Schools -----------------------------------------------------------------------------

bool contains(const std::string &s, const char *part) { return s.find(part) != std::string::npos; }

// For mainstream schools only the name tells the phase: Primary, Infant or Junior means year
// groups 0 to 6, any other name 7 to 11. Year group 0 is the reception class. These bounds steer
// which year group a pupil is in, when they joined and when they leave.
void setYearRange(SchoolInfo &s) {
    if (s.type == "Pupil referral unit") {
        s.lowYearGroup = 5;
        s.highYearGroup = 11;
    } else if (s.type == "Mainstream school") {
        const bool primary = contains(s.name, "Primary") || contains(s.name, "Infant") || contains(s.name, "Junior");
        s.lowYearGroup = primary ? 0 : 7;
        s.highYearGroup = primary ? 6 : 11;
    } else {  // special schools, virtual schools
        s.lowYearGroup = 0;
        s.highYearGroup = 14;
    }
}

SchoolInfo schoolFrom(const ReferenceTable &schools, std::size_t r) {
    SchoolInfo s;
    s.number = schools.text(r, "SCHOOL_NUM");
    s.name = schools.text(r, "NAME");
    s.type = schools.text(r, "TYPE");
    s.misSims = schools.logical(r, "MIS_SIMS");
    s.misCtf = schools.logical(r, "MIS_CTF");
    s.misNone = schools.logical(r, "MIS_NONE");
    s.newUser = schools.logical(r, "NEW_USER");
    s.numHist = static_cast<int>(schools.number(r, "NUM_HIST"));
    s.la = s.number.substr(0, 3);
    // Must follow the name and type, since the range is worked out from both.
    setYearRange(s);
    return s;
}

// Schools of an LA the reference data does not know, for Vorn groups larger than its own.
std::vector<SchoolInfo> inventedSchools(const Authority &la, const std::string &place) {
    struct Shape {
        const char *digits, *suffix, *type;
    };
    const Shape shapes[] = {{"1001", " Primary School", "Mainstream school"},
                            {"4002", " Academy", "Mainstream school"},
                            {"7003", " Special School", "Special school"},
                            {"7004", " Pupil Referral Unit", "Pupil referral unit"}};
    std::vector<SchoolInfo> out;
    int i = 0;
    for (const Shape &shape : shapes) {
        SchoolInfo s;
        // LA number plus four digits, so LA 299 gets a primary school numbered 2991001. The first
        // three characters then lead back to the LA, as they do for schools read from the table.
        s.number = la.number + shape.digits;
        s.name = place + shape.suffix;
        s.type = shape.type;
        // The remainder sets exactly one of the three flags per school: the first and fourth
        // shapes get misSims, the second misCtf and the third misNone.
        s.misSims = i % 3 == 0;
        s.misCtf = i % 3 == 1;
        s.misNone = i % 3 == 2;
        s.numHist = 5;
        s.la = la.number;
        setYearRange(s);
        out.push_back(s);
        ++i;
    }
    return out;
}

// Only the ratio between the weights counts, as pupilsPerSchool divides by their sum. A special
// school gets half as many pupils again as a mainstream one.
double schoolWeight(const SchoolInfo &s) {
    if (s.type == "Special school") return 3;
    if (s.type == "Mainstream school") return 2;
    return 1;
}

// Only mainstream schools use a random draw here; for the others the type settles it. The result
// is drawn once per pupil and stays the same in all their years.
std::string provisionFor(const SchoolInfo &s, Random &rng) {
    if (s.type == "Pupil referral unit") return "Pupil referral unit";
    if (s.type == "Mainstream school") {
        const char *kinds[] = {"Mainstream school", "Resourced provision", "Special unit"};
        return kinds[rng.weighted({60, 25, 15})];
    }
    return "Special school";
}

// Year group 3 in stream 1 of a mainstream school is "3B", and year group 0 there is "RB". Special
// schools ignore the stream and put two year groups in a class: in a school that starts at 0, year
// group 5 falls in band 2, "Cedar". As the class follows the year group, a pupil moves up through
// classes over the years.
std::string classFor(const SchoolInfo &s, int yearGroup, int stream) {
    if (s.type == "Mainstream school") {
        const std::string letter(1, static_cast<char>('A' + stream % 3));
        return (yearGroup <= 0 ? std::string("R") : std::to_string(yearGroup)) + letter;
    }
    if (s.type == "Pupil referral unit")
        return yearGroup <= 6 ? "KS2 group" : yearGroup <= 9 ? "KS3 group" : "KS4 group";
    const int band = std::max(0, (yearGroup - s.lowYearGroup) / 2);
    return kSpecialClasses[band % std::size(kSpecialClasses)];
}

// ---- Attainment ---------------------------------------------------------------------------

enum class Difficulty { Pmld, Sld, Mld, None };

// makeYears compares these strings when a need moves on, so a change of spelling here has to be
// made there too.
const char *difficultyCode(Difficulty d) {
    switch (d) {
    case Difficulty::Pmld: return "PMLD";
    case Difficulty::Sld: return "SLD";
    case Difficulty::Mld: return "MLD";
    case Difficulty::None: return "None";
    }
    return "None";
}

// The base is the typical score at year group 1, the spread scales a normal draw around it, and
// the gain is what one unit of growth() adds.
struct Profile {
    double base, spread, gain;
};

// Score at year group 1 and the yearly gain, by degree of learning difficulty; the same shape as
// the synthetic national tables, so the demo pupils fall inside their percentile lines.
Profile profileOf(Difficulty d) {
    switch (d) {
    case Difficulty::Pmld: return {1.3, 0.3, 0.22};
    case Difficulty::Sld: return {2.6, 0.7, 0.5};
    case Difficulty::Mld: return {6.5, 1.3, 1.0};
    case Difficulty::None: return {9.0, 1.5, 1.6};
    }
    return {9.0, 1.5, 1.6};
}

// Progress slows with age: t less 2.5 per cent of its square. Year group 1 gives 0, year group 5
// gives 4 × 0.9 = 3.6 and year group 11 gives 10 × 0.75 = 7.5. The curve would turn down only
// after year group 21, beyond any asked for here. Reception gives -1, one full step below the
// base.
double growth(int yearGroup) {
    const double t = yearGroup - 1;
    return t >= 0 ? t * (1 - 0.025 * t) : t;
}

// Aspect offsets in PAspects.dbf order: writing lags, speaking and listening lead, and so on.
const double kAspectOffset[kAspectCount] = {0,    -0.6, 0.4, 0.4, 0,   -0.3, 0,   -0.5, -0.3, -0.2, -0.2, -0.3, 0.3,
                                            -0.2, 0.1,  0,   0,   0.2, -0.4, 0.3, 0.6,  0.2,  0,    0.5,  0.4,  0.3};

// Aspects of one group are assessed or left out together, so a pupil lacks a whole subject and not
// scattered parts of it.
enum AspectGroup { English, Maths, Data, Science, Foundation, Mfl, PsheRe, PersonalSocial };

AspectGroup groupOf(const std::string &field) {
    static const std::map<std::string, AspectGroup> groups = {{"READING", English},
                                                              {"WRITING", English},
                                                              {"SPEAKING", English},
                                                              {"LISTENING", English},
                                                              {"NUMBER", Maths},
                                                              {"USING", Maths},
                                                              {"SHAPE", Maths},
                                                              {"DATA", Data},
                                                              {"SCIENQRY", Science},
                                                              {"LIFEPROC", Science},
                                                              {"MATERIALS", Science},
                                                              {"PHYSPROC", Science},
                                                              {"MFL", Mfl},
                                                              {"PSHE", PsheRe},
                                                              {"RE", PsheRe},
                                                              {"INTERACT", PersonalSocial},
                                                              {"INDEPEND", PersonalSocial},
                                                              {"ATTENTION", PersonalSocial}};
    // The match is on the exact name of the result field. A field missing from the map counts as
    // Foundation, so a new core aspect has to be entered above to be assessed for every pupil.
    auto it = groups.find(field);
    return it == groups.end() ? Foundation : it->second;
}

const char *const kOtherNeeds[] = {"ASD", "SLCN", "SEMH", "SPLD", "PD", "HI", "VI", "MSI"};
// Runs parallel to kOtherNeeds: the weight at a position belongs to the need at that position, so
// both lists must grow together. They add up to 100 and can be read as percentages.
const std::initializer_list<double> kOtherNeedWeights = {30, 25, 15, 10, 8, 5, 4, 3};

// ---- The generator ------------------------------------------------------------------------

class Builder {
public:
    // Reads every table that is needed for making pupils up front; Auths.dbf and Schools.dbf are
    // left to chooseInstitutions.
    Builder(const DemoOptions &o, const ReferenceData &ref) : o_(o), ref_(ref) {
        levels_ = loadLevels(ref.require("PData.dbf"));
        methods_ = loadMethods(ref.require("Methods.dbf"));
        pop_.aspects = loadAspects(ref.require("PAspects.dbf"));
        ethnicities_ = mainCodes(ref.require("EthnicityCodes.dbf"));
        languages_ = mainCodes(ref.require("LanguageCodes.dbf"));
        const ReferenceTable &quals = ref.require("STDQUALTYPES.DBF");
        for (std::size_t r = 0; r < quals.rows.size(); ++r) qualTypes_.push_back(quals.text(r, "TYPE"));
        const ReferenceTable &nqf = ref.require("NQFLEVELS.DBF");
        for (std::size_t r = 0; r < nqf.rows.size(); ++r) nqfLevels_.push_back(nqf.text(r, "NQF_LEVEL"));
        const ReferenceTable &ncYears = ref.require("NC_YEARS.dbf");
        for (std::size_t r = 0; r < ncYears.rows.size(); ++r)
            ncYears_[static_cast<int>(ncYears.number(r, "YEAR"))] = ncYears.text(r, "NC_YEAR");
        pop_.historyUserId = o.users ? 1 : 0;
    }

    // Can run once per Builder, as it moves the population out at the end. The institutions come
    // first because the pupil counts run parallel to the list of schools. The index goes on across
    // schools and picks each pupil's random stream, while the serial starts again for each LA.
    Population build() {
        chooseInstitutions();
        const std::vector<int> counts = pupilsPerSchool();
        int index = 0;
        std::map<std::string, int> perLa;
        for (std::size_t s = 0; s < pop_.schools.size(); ++s)
            for (int k = 0; k < counts[s]; ++k) {
                const SchoolInfo &school = pop_.schools[s];
                const int serial = ++perLa[school.la];
                // Beyond five digits an id would run into the next LA's range: in LA 301 serial
                // 99999 gives 30199999, but 100000 would give 30200000, which belongs to LA 302.
                // School trees simply number from 1.
                if (!o_.schoolLevel() && serial > 99999)
                    throw DemoError("More than 99,999 pupils in LA " + school.la +
                                    ": pupil numbers carry the LA number and five digits");
                // LA and Vorn ids carry the LA number, as the Vorn export's identifiers do.
                const double id = o_.schoolLevel() ? index + 1 : std::stod(school.la) * 100000 + serial;
                makePupil(school, index++, id);
            }
        // The last pupil made need not have the highest id, because the home LA comes first and
        // the others follow in no numeric order.
        for (const Pupil &p : pop_.pupils) pop_.lastPupilId = std::max(pop_.lastPupilId, p.id);
        // makeYears adds one entry per pupil and year, so most classes occur many times. Sorting
        // brings the copies together, which unique needs, and two entries count as equal when
        // neither is less than the other.
        std::sort(classes_.begin(), classes_.end());
        classes_.erase(std::unique(classes_.begin(), classes_.end(),
                                   [](const ClassEntry &a, const ClassEntry &b) { return !(a < b) && !(b < a); }),
                       classes_.end());
        pop_.classes = std::move(classes_);
        // A member is not moved implicitly on return; without std::move the whole population would
        // be copied.
        return std::move(pop_);
    }

private:
    bool vorn() const { return o_.type == InstallType::Vorn; }
    // With year 2016 and three years of history this is 2013, so the tree holds four years, the
    // current one included.
    int firstYear() const { return o_.year - o_.historyYears; }

    void chooseInstitutions() {
        const ReferenceTable &auths = ref_.require("Auths.dbf");
        const ReferenceTable &schools = ref_.require("Schools.dbf");
        // Answers with the first matching row. An empty answer means an unknown LA for the home
        // number, but a free number when LAs are being invented.
        auto authority = [&](const std::string &number) -> std::optional<Authority> {
            for (std::size_t r = 0; r < auths.rows.size(); ++r)
                if (auths.text(r, "LEA_NUM") == number)
                    return Authority{number, auths.text(r, "LEA"), auths.text(r, "VORN_ID")};
            return std::nullopt;
        };
        std::optional<Authority> home = authority(o_.la);
        if (!home) throw ReferenceError("LA " + o_.la + " is not in " + auths.csvPath);

        if (vorn()) {
            if (home->vornId.empty())
                throw ReferenceError("LA " + o_.la + " belongs to no Vorn group in " + auths.csvPath);
            pop_.vornNumber = home->vornId;
            pop_.vornName = "Tarlo Demonstration Vorn Group";
            pop_.authorities.push_back(*home);
            // The group's other members join in table order until the wanted number is reached.
            // The home LA is skipped because it is already first in the list.
            for (std::size_t r = 0; r < auths.rows.size(); ++r)
                if (auths.text(r, "VORN_ID") == home->vornId && auths.text(r, "LEA_NUM") != home->number &&
                    static_cast<int>(pop_.authorities.size()) < o_.laCount())
                    pop_.authorities.push_back(*authority(auths.text(r, "LEA_NUM")));
            // Beyond the reference data's members: invented LAs counting down from the group's own.
            const int invented = o_.laCount() - static_cast<int>(pop_.authorities.size());
            // Checked before the loop below, which takes a new place for every LA and would
            // otherwise run past the end of kPlaces.
            if (invented > static_cast<int>(std::size(kPlaces)))
                throw DemoError("--las " + std::to_string(o_.laCount()) + " is too many: Vorn group " + home->vornId +
                                " has " + std::to_string(pop_.authorities.size()) + " LAs and at most " +
                                std::to_string(std::size(kPlaces)) + " more are invented");
            int number = std::stoi(o_.la);
            std::size_t place = 0;
            while (static_cast<int>(pop_.authorities.size()) < o_.laCount()) {
                const std::string candidate = padNumber(--number, 3);
                // Numbers under 100 would need a leading zero, so the search ends there with an
                // error.
                if (number < 100)
                    throw DemoError("No free LA numbers left below " + o_.la + " for a Vorn group of " +
                                    std::to_string(o_.laCount()));
                // A number that Auths.dbf uses is passed over even if it belongs to another group.
                // Counting down from 301 with 300 taken, the first invented LA is 299. Numbers
                // only fall, so two invented LAs cannot clash.
                if (authority(candidate)) continue;
                const std::string name = kPlaces[place];
                pop_.authorities.push_back({candidate, name + " Council", home->vornId});
                for (SchoolInfo &s : inventedSchools(pop_.authorities.back(), name))
                    inventedSchools_.push_back(std::move(s));
                ++place;
            }
        } else {
            pop_.authorities.push_back(*home);
        }

        for (const Authority &a : pop_.authorities) {
            // Remembering the size shows whether this LA added a school at all. One with none is
            // an error, which also means that the list of schools is not empty when the pupils are
            // shared out.
            std::size_t before = pop_.schools.size();
            for (std::size_t r = 0; r < schools.rows.size(); ++r)
                if (schools.text(r, "SCHOOL_NUM").substr(0, 3) == a.number)
                    pop_.schools.push_back(schoolFrom(schools, r));
            for (const SchoolInfo &s : inventedSchools_)
                if (s.la == a.number) pop_.schools.push_back(s);
            if (pop_.schools.size() == before)
                throw ReferenceError("LA " + a.number + " has no schools in " + schools.csvPath);
        }
        // The LA's other schools stay in the population of a school tree; home_ only marks the one
        // that gets the pupils.
        if (o_.schoolLevel()) {
            auto it = std::find_if(pop_.schools.begin(), pop_.schools.end(),
                                   [&](const SchoolInfo &s) { return s.number == o_.school; });
            if (it == pop_.schools.end()) throw ReferenceError("School " + o_.school + " is not in " + schools.csvPath);
            home_ = *it;
        }
    }

    std::vector<int> pupilsPerSchool() const {
        const int total = o_.pupilCount();
        std::vector<int> counts(pop_.schools.size(), 0);
        if (o_.schoolLevel()) {
            for (std::size_t i = 0; i < pop_.schools.size(); ++i)
                if (pop_.schools[i].number == home_.number) counts[i] = total;
            return counts;
        }
        double sum = 0;
        for (const SchoolInfo &s : pop_.schools) sum += schoolWeight(s);
        int given = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // Rounded down, so the sum may fall short. A hundred pupils over a special school, a
            // mainstream school and a referral unit (weights 3, 2 and 1) give 50, 33 and 16, which
            // is 99.
            counts[i] = static_cast<int>(total * schoolWeight(pop_.schools[i]) / sum);
            given += counts[i];
        }
        // Hands out the remainder one by one from the first school on; in the example above that
        // school ends with 51. Rounding loses less than one pupil per school, so a single pass is
        // enough.
        for (std::size_t i = 0; given < total; i = (i + 1) % counts.size(), ++given) ++counts[i];
        return counts;
    }

    // Mainstream schools and referral units never start a pupil at PMLD. Special schools, and any
    // type not named here, draw from all four degrees.
    Difficulty difficultyFor(const SchoolInfo &s, Random &rng) const {
        if (s.type == "Mainstream school") {
            const Difficulty kinds[] = {Difficulty::Sld, Difficulty::Mld, Difficulty::None};
            return kinds[rng.weighted({3, 45, 52})];
        }
        if (s.type == "Pupil referral unit") return rng.chance(0.2) ? Difficulty::Mld : Difficulty::None;
        switch (rng.weighted({12, 38, 40, 10})) {
        case 0: return Difficulty::Pmld;
        case 1: return Difficulty::Sld;
        case 2: return Difficulty::Mld;
        default: return Difficulty::None;
        }
    }

    std::string uniqueUpn(const SchoolInfo &school, int allocationYear) {
        // Three digits of serial per school and year: a crowded year borrows the next year's.
        std::string prefix = school.number + twoDigits(allocationYear % 100);
        while (upnSerials_[prefix] >= 999) prefix = school.number + twoDigits(++allocationYear % 100);
        // Serials run from 1 to 999 for each school and year, and a first use finds 0 in the map.
        // Former UPNs are counted here too, so they cannot coincide with another pupil's current
        // one. School 1234567 in 2016 starts with "123456716001", to which the check letter is put
        // in front.
        const int serial = ++upnSerials_[prefix];
        const std::string rest = prefix + padNumber(serial, 3);
        return upnCheckLetter(rest) + rest;
    }

    void makePupil(const SchoolInfo &school, int index, double id) {
        // Every pupil has a stream of their own, so a change in how many draws one pupil makes
        // leaves the draws of the others alone. Within a pupil, a new draw shifts everything drawn
        // after it; addGcseGrades shows how to avoid that with a separate stream.
        Random rng = Random::stream(o_.seed, "pupil", static_cast<std::uint64_t>(index));
        // Academic years are named by the year they end in: 2016 runs from September 2015 to July
        // 2016.
        const int E = o_.year;
        Pupil p;
        p.id = id;
        p.la = school.la;
        p.school = school.number;

        // Where the pupil stands now: a year group of the school, or past its top for those
        // who have left in the years the tree covers (a Vorn tree holds only pupils on roll).
        int nowGroup = rng.between(school.lowYearGroup, school.highYearGroup);
        // About one pupil in eight has left already. The offset is at most historyYears, so the
        // final year of a leaver still lies within the years held and gives at least one record.
        // Without history there is no such year, hence the test.
        if (!vorn() && o_.historyYears > 0 && rng.chance(0.12))
            nowGroup = school.highYearGroup + rng.between(1, o_.historyYears);
        // Three quarters start at the school's lowest year group. The rest join later, but not
        // above the group they are in now nor, for leavers, above the school's top.
        const int joinGroup = rng.chance(0.75)
                                  ? school.lowYearGroup
                                  : rng.between(school.lowYearGroup, std::min(nowGroup, school.highYearGroup));
        const int joinYear = E - (nowGroup - joinGroup);  // the academic year of arrival
        // Zero means not left by the end of a school year. In a 2016 tree, a pupil at nowGroup 13
        // in a school ending at 11 left in 2014; having joined in year group 7, they arrived in
        // the academic year 2010.
        const int leaveYear = nowGroup > school.highYearGroup ? E - (nowGroup - school.highYearGroup) : 0;

        const bool boy = rng.chance(school.type == "Mainstream school" ? 0.6 : 0.66);
        p.sex = boy ? "M" : "F";
        p.forename = boy ? pick(rng, kBoys) : pick(rng, kGirls);
        p.surname = pick(rng, kSurnames);
        // Year group 1 in 2016 gives 2016 - 1 - 6 = 2009, so birthdays run from September 2009 to
        // August 2010 and the pupil turns six during the year.
        const int birthYear = E - nowGroup - 6;  // the autumn that starts the academic year of birth
        p.dob = randomDate(rng, Date::fromYmd(birthYear, 9, 1), Date::fromYmd(birthYear + 1, 8, 31));
        // Pupils who join at the lowest group start in early September, as do about half of the
        // later joiners; the others arrive between October and May.
        p.doa = joinGroup == school.lowYearGroup || rng.chance(0.5)
                    ? Date::fromYmd(joinYear - 1, 9, rng.between(1, 8))
                    : randomDate(rng, Date::fromYmd(joinYear - 1, 10, 1), Date::fromYmd(joinYear, 5, 31));
        // Only pupils here before the year began can leave during it, so the leaving date, from
        // January on, always follows the arrival.
        const bool leftThisYear =
            !vorn() && leaveYear == 0 && p.doa.julian < Date::fromYmd(E - 1, 9, 1).julian && rng.chance(0.02);
        if (leaveYear)
            p.dol = Date::fromYmd(leaveYear, 7, 20);
        else if (leftThisYear)
            p.dol = randomDate(rng, Date::fromYmd(E, 1, 6), Date::fromYmd(E, 4, 30));
        p.ethnicity = rng.chance(0.65) ? "WBRI" : ethnicities_[rng.below(static_cast<int>(ethnicities_.size()))];
        p.firstLang = rng.chance(0.85) ? "ENG" : languages_[rng.below(static_cast<int>(languages_.size()))];
        if (!vorn()) {
            // Five years after the autumn of birth is the September in which the pupil would enter
            // reception. A former UPN is allocated from the year before that.
            p.upn = uniqueUpn(school, birthYear + 5);
            if (rng.chance(0.03)) p.formerUpn = uniqueUpn(school, birthYear + 4);
            p.adno = padNumber(++admissions_[school.number], 6);
            // XY is not a real postcode area. The casts to char make the last two parts letters.
            p.postcode = "XY" + std::to_string(rng.between(1, 9)) + " " + std::to_string(rng.between(1, 9)) +
                         static_cast<char>('A' + rng.below(26)) + static_cast<char>('A' + rng.below(26));
        }
        if (vorn()) {  // the Vorn export keeps no names
            p.forename.clear();
            // The cast to a whole number matters, as to_string of a double would add decimals.
            // Pupil 7 of LA 301 becomes "301-30100007".
            p.surname = school.la + "-" + std::to_string(static_cast<long long>(id));
        }

        makeYears(p, school, rng, joinYear, leaveYear, nowGroup, leftThisYear);
        pop_.pupils.push_back(std::move(p));
    }

    // Draws what stays fixed for the pupil first: needs, provision, premium grounds, pace of
    // progress and strengths. The loop then goes year by year from arrival, deriving levels from
    // the score model, and writes a record with its audit rows for each year the tree holds.
    void makeYears(Pupil &p, const SchoolInfo &school, Random &rng, int joinYear, int leaveYear, int nowGroup,
                   bool leftThisYear) {
        const int E = o_.year;
        Difficulty difficulty = difficultyFor(school, rng);
        // Only a mainstream pupil without a learning difficulty can be without special needs, and
        // then in one case out of ten.
        const bool hasSen = !(school.type == "Mainstream school" && difficulty == Difficulty::None && rng.chance(0.1));
        std::array<std::string, 2> other = {"None", "None"};
        // A pupil with special needs but no learning difficulty always gets another need, so there
        // is at least one to record. A second need that repeats the first is dropped.
        if (hasSen && (difficulty == Difficulty::None || rng.chance(0.45))) {
            other[0] = kOtherNeeds[rng.weighted(kOtherNeedWeights)];
            if (rng.chance(0.25)) {
                std::string second = kOtherNeeds[rng.weighted(kOtherNeedWeights)];
                if (second != other[0]) other[1] = second;
            }
        }
        const std::string provision = provisionFor(school, rng);
        const bool fsm = rng.chance(school.type == "Pupil referral unit" ? 0.45
                                    : school.type == "Special school"    ? 0.35
                                                                         : 0.25);
        const bool inCare = rng.chance(school.type == "Pupil referral unit" ? 0.08 : 0.03);
        const bool service = rng.chance(0.02), adopted = rng.chance(0.01);
        const int stream = rng.below(3);
        // Drawn once and reused every year, so a pupil does not switch between having a statement
        // and not having one.
        const int senRoll = rng.below(100);

        const Profile profile = profileOf(difficulty);
        // The floor of 1.0 catches low draws, and the rate is kept between 0.4 and 1.8 so that no
        // pupil stands still or races ahead.
        const double base = std::max(1.0, profile.base + profile.spread * rng.normal());
        const double rate = std::clamp(1 + 0.25 * rng.normal(), 0.4, 1.8);
        std::array<double, kAspectCount> offset{};
        std::array<bool, kAspectCount> assessed{};
        const bool science = rng.chance(0.85), foundation = rng.chance(0.45), psheRe = rng.chance(0.6);
        const bool personal = difficulty != Difficulty::None || base < 8;
        for (int a = 0; a < kAspectCount; ++a) {
            // The offset is drawn once per aspect and serves all years, so a pupil's strengths and
            // weaknesses persist.
            offset[static_cast<std::size_t>(a)] = kAspectOffset[a] + 0.6 * rng.normal();
            switch (groupOf(pop_.aspects[static_cast<std::size_t>(a)].resultField)) {
            case English:
            case Maths:
            case Data: assessed[static_cast<std::size_t>(a)] = true; break;
            case Science: assessed[static_cast<std::size_t>(a)] = science; break;
            case Foundation:
            case Mfl: assessed[static_cast<std::size_t>(a)] = foundation; break;
            case PsheRe: assessed[static_cast<std::size_t>(a)] = psheRe; break;
            case PersonalSocial: assessed[static_cast<std::size_t>(a)] = personal; break;
            }
        }
        // At year group 5, a pupil of average MLD profile scores 6.5 + 1.0 × 1 × 3.6 = 10.1 before
        // the aspect's offset. The noise of a single year is added by the caller, so that targets
        // can use the plain model.
        auto modelScore = [&](int yearGroup, int a) {
            return base + profile.gain * rate * growth(yearGroup) + offset[static_cast<std::size_t>(a)];
        };
        // Gives 0 for an aspect the pupil is not assessed in and for MFL before year group 3. On
        // the NC-only scale a score below the first point also gives 0; the other two scales fall
        // back to their lowest point.
        auto codeFor = [&](int a, double score, int yearGroup) {
            const Aspect &aspect = pop_.aspects[static_cast<std::size_t>(a)];
            if (!assessed[static_cast<std::size_t>(a)] || (groupOf(aspect.resultField) == Mfl && yearGroup < 3))
                return 0;
            const LevelScale &scale = levels_.of(aspect.scale);
            const double capped = std::min(score, aspect.scale == Scale::Psd ? scale.top() : 31.0);
            return scale.codeFor(capped, aspect.scale != Scale::NcOnly);
        };

        // Later than joinYear for pupils who came before the years held. With 2013 as first year
        // and arrival in 2010, the loop still works through 2010 to 2012 to build up the previous
        // levels, but stores nothing for them.
        const int first = std::max(firstYear(), joinYear);
        const int last = leaveYear ? leaveYear : E;
        std::array<int, kAspectCount> previous{};
        bool hadPrevious = false;
        std::string learnDiff = difficultyCode(difficulty);
        for (int year = joinYear; year <= last; ++year) {
            const int yearGroup = nowGroup - (E - year);
            // Needs move on now and then; the year's needs history records the change.
            std::string oldLearnDiff = learnDiff, oldOther = other[0];
            // Moves only the recorded code between neighbouring degrees; the score profile stays
            // the one chosen at the start. PMLD and None do not move.
            if (year > joinYear && rng.chance(0.03)) {
                if (learnDiff == "MLD")
                    learnDiff = "SLD";
                else if (learnDiff == "SLD")
                    learnDiff = rng.chance(0.5) ? "MLD" : "PMLD";
            }
            if (year > joinYear && hasSen && rng.chance(0.05)) {
                std::string next = kOtherNeeds[rng.weighted(kOtherNeedWeights)];
                // Taking over the second need would list it twice, so the change is skipped.
                // Drawing the present first need again changes nothing, and no history row
                // follows.
                if (next != other[1]) {
                    other[0] = next;
                }
            }
            const double yearNoise = 0.25;
            std::array<int, kAspectCount> results{};
            for (int a = 0; a < kAspectCount; ++a) {
                const double score = modelScore(yearGroup, a) + yearNoise * rng.normal();
                int code = codeFor(a, score, yearGroup);
                const int prev = previous[static_cast<std::size_t>(a)];
                const LevelScale &scale = levels_.of(pop_.aspects[static_cast<std::size_t>(a)].scale);
                // The year's noise of 0.25 can outweigh the slow gain of a PMLD pupil, about 0.22
                // a year. The earlier code is kept in that case, and also when the new score gives
                // no code at all.
                if (prev && (!code || scale.scoreOf(code) < scale.scoreOf(prev)))
                    code = prev;  // results do not fall back
                results[static_cast<std::size_t>(a)] = code;
            }
            if (year < first) {  // before the years the tree holds: only the progress carries on
                previous = results;
                hadPrevious = true;
                continue;
            }

            YearRecord r;
            r.year = year;
            r.yearGroup = yearGroup;
            r.cls = classFor(school, yearGroup, stream);
            // Off roll only for a pupil who left during the current year. Those who left in an
            // earlier July stay on roll in their last record.
            r.onRoll = !(year == E && leftThisYear);
            r.provision = provision;
            r.learnDiff = hasSen ? learnDiff : "None";
            r.otherNeeds = other;
            r.fsm = fsm;
            r.inCare = inCare;
            // The number of grounds applied, counted from the front of the list below: none before
            // 2011, three from 2011 to 2013, and adoption as the fourth from 2014. The order of
            // that list therefore matters.
            const int premiumTypes = year < 2011 ? 0 : year <= 2013 ? 3 : 4;
            const bool premium[4] = {fsm, inCare, service, adopted};
            for (int k = 0; k < premiumTypes; ++k) r.premium[static_cast<std::size_t>(k)] = premium[k];
            if (hasSen) {
                const bool statement = school.type != "Mainstream school" && school.type != "Pupil referral unit"
                                           ? true
                                           : senRoll < (school.type == "Pupil referral unit" ? 20 : 30);
                // From 2015 the code S becomes E, while A and P merge into K. A mainstream pupil
                // with senRoll 45 is above the limit of 30 and divisible by 3, so they have A up
                // to 2014 and K afterwards.
                if (year >= 2015)
                    r.senStatus = statement ? "E" : "K";
                else
                    r.senStatus = statement ? "S" : (senRoll % 3 == 0 ? "A" : "P");
                // The learning difficulty comes first, then the other needs under their census
                // names. One and two make three at most, so nothing is cut off.
                std::vector<std::string> needs;
                if (r.learnDiff != "None") needs.push_back(r.learnDiff);
                for (const std::string &n : other)
                    if (n != "None") needs.push_back(censusCode(n, year));
                for (std::size_t k = 0; k < needs.size() && k < 3; ++k) r.censusNeeds[k] = needs[k];
            } else {
                r.senStatus = "N";
            }

            // Assessed in the summer term, this year from the spring on, and never in the first
            // fortnight after arrival.
            const Date from = Date{std::max(Date::fromYmd(year, year == E ? 3 : 6, 1).julian, p.doa.julian + 14)};
            const Date to = year == E ? Date::fromYmd(E, 6, 30) : Date::fromYmd(year, 7, 15);
            // The latest arrival, 31 May, moves the start to 14 June, which is still inside both
            // windows. Without an assessment the results stay 0 and the date blank, and audit()
            // goes by that blank date.
            if (r.onRoll && from.julian <= to.julian && rng.chance(year == E ? 0.93 : 0.97)) {
                r.results = results;
                r.assessed = randomDate(rng, from, to);
            }
            // Targets for the year and the year ahead, from the progress expected of the pupil.
            if (rng.chance(0.9)) {
                for (int a = 0; a < kAspectCount; ++a) {
                    const std::size_t i = static_cast<std::size_t>(a);
                    const LevelScale &scale = levels_.of(pop_.aspects[i].scale);
                    const int prev = hadPrevious ? previous[i] : 0;
                    int t1 = codeFor(a, modelScore(yearGroup, a) + 0.3, yearGroup);
                    // If the model's target does not exceed last year's level, the next point
                    // above that level is taken; at the top of the scale it stays there.
                    if (t1 && prev && scale.scoreOf(t1) <= scale.scoreOf(prev))
                        t1 = scale.above(prev);  // a target asks for progress
                    int t2 = codeFor(a, modelScore(yearGroup + 1, a) + 0.3, yearGroup + 1);
                    // Next year's target may equal this year's but not fall below it. It can also
                    // stand alone: in year group 2 MFL has no target for the year, but one for
                    // year group 3.
                    if (t2 && t1 && scale.scoreOf(t2) < scale.scoreOf(t1)) t2 = t1;
                    r.targets1[i] = t1;
                    r.targets2[i] = t2;
                }
            }
            // Has to come before the record is stored, because audit() sets the verified flags in
            // r and p.years receives a copy.
            audit(p, school, r, rng, oldLearnDiff, oldOther);
            if (!vorn() && o_.schoolLevel()) {
                addNotesAndQualifications(p, r, rng);
                if (year == E) addGcseGrades(p, r);
            }
            classes_.push_back({school.number, r.cls, year});
            p.years.push_back(r);
            // Carried on even when the year was left unassessed, so the next recorded result does
            // not fall below a level the pupil had reached unseen.
            previous = results;
            hadPrevious = true;
        }
    }

    // Audit rows of one year record. A school writes results and targets into records that its
    // pupil import or roll forward inserted, so every value has its row; an LA audits only the
    // edits a repeated school return makes; a Vorn module imports with no audit method at all.
    void audit(const Pupil &p, const SchoolInfo &school, YearRecord &r, Random &rng, const std::string &oldLearnDiff,
               const std::string &oldOther) {
        auto any = [](const std::array<int, kAspectCount> &values) {
            return std::any_of(values.begin(), values.end(), [](int v) { return v != 0; });
        };
        // Starts as true wherever there are targets; the steps below can only clear it. LA and
        // Vorn trees keep these values.
        r.targets1Verified = any(r.targets1);
        r.targets2Verified = any(r.targets2);
        if (vorn()) return;
        std::vector<AuditRow> &rows = pop_.history[r.year];
        std::vector<AuditRow> &needs = pop_.needsHistory[r.year];
        // A day in October, but at least a week after arrival, so no row is dated before the pupil
        // came.
        const Date autumn =
            Date{std::max(randomDate(rng, Date::fromYmd(r.year - 1, 10, 1), Date::fromYmd(r.year - 1, 10, 31)).julian,
                          p.doa.julian + 7)};
        const int atNine = 9 * 3600;
        // The offset in seconds after nine o'clock gives each aspect its own time. Aspect 3 of a
        // batch at minute 10 is stamped 09:10:03.
        auto row = [&](const std::string &field, int oldValue, int newValue, Date day, int second, int method) {
            rows.push_back({p.id, field, oldValue, newValue, {}, {}, auditStamp(day, atNine + second), method});
        };
        // Needs are text, so the two numeric fields stay 0. Their time of eight o'clock puts them
        // ahead of that day's targets.
        auto needRow = [&](const char *field, const std::string &oldValue, const std::string &newValue, int method) {
            needs.push_back({p.id, field, 0, 0, oldValue, newValue, auditStamp(autumn, 8 * 3600), method});
        };

        if (o_.type == InstallType::La) {
            if (!r.assessed.isBlank() && rng.chance(0.08)) {
                const Date reimport = dateAfter(r.assessed, rng.between(7, 30));
                // At most three results are shown as corrected, each rising from the point below
                // to the value in the record. A result at the bottom of its scale has no such
                // point and is passed over.
                for (int a = 0, n = 0; a < kAspectCount && n < 3; ++a) {
                    const std::size_t i = static_cast<std::size_t>(a);
                    const int below = levels_.of(pop_.aspects[i].scale).below(r.results[i]);
                    if (r.results[i] && below && rng.chance(0.3)) {
                        row(pop_.aspects[i].resultField, below, r.results[i], reimport, a, methods_.importSchool);
                        ++n;
                    }
                }
            }
            if (r.learnDiff != oldLearnDiff) needRow("LEARN_DIFF", oldLearnDiff, r.learnDiff, methods_.importSchool);
            if (r.otherNeeds[0] != oldOther) needRow("OTHERNEED1", oldOther, r.otherNeeds[0], methods_.importSchool);
            return;
        }

        // One method serves for all of the year's results. A school with misSims that misses the
        // first draw goes on to the misCtf test and may end at manual editing.
        const int resultMethod = school.misSims && rng.chance(0.6)  ? methods_.importAm7
                                 : school.misCtf && rng.chance(0.5) ? methods_.importExcel
                                                                    : methods_.manualEdit;
        const int needMethod = school.misSims  ? methods_.pupilsSims
                               : school.misCtf ? methods_.pupilsCtf
                                               : methods_.manualEdit;
        if (r.learnDiff != oldLearnDiff) needRow("LEARN_DIFF", oldLearnDiff, r.learnDiff, needMethod);
        if (r.otherNeeds[0] != oldOther) needRow("OTHERNEED1", oldOther, r.otherNeeds[0], needMethod);

        // Targets: set by hand, or generated and then verified; some of this year's generated
        // ones still wait for verification.
        auto targets = [&](const std::array<int, kAspectCount> &values, const char *suffix, int minute,
                           bool &verified) {
            // Mode 0 is set by hand, 1 generated and verified, 2 generated and still waiting. The
            // last has weight 0 for past years, so their targets are all verified.
            const int mode = rng.weighted(r.year == o_.year ? std::initializer_list<double>{50, 30, 20}
                                                            : std::initializer_list<double>{60, 40, 0});
            verified = verified && mode != 2;
            for (int a = 0; a < kAspectCount; ++a) {
                const std::size_t i = static_cast<std::size_t>(a);
                if (!values[i]) continue;
                const std::string field = pop_.aspects[i].targetStem + suffix;
                if (mode == 0) {
                    row(field, 0, values[i], autumn, minute * 60 + a, methods_.manualEdit);
                } else {
                    // A generated target goes from 0 to its value. Verification follows two weeks
                    // later as a row with the same old and new value, since only the standing of
                    // the target changes.
                    row(field, 0, values[i], autumn, minute * 60 + a, methods_.autoTargets);
                    if (mode == 1)
                        row(field, values[i], values[i], dateAfter(autumn, 14), minute * 60 + a,
                            methods_.targetsVerified);
                }
            }
        };
        targets(r.targets1, "_T1", 10, r.targets1Verified);
        targets(r.targets2, "_T2", 20, r.targets2Verified);

        if (r.assessed.isBlank()) return;
        const Date winter = Date::fromYmd(r.year - 1, 12, 10);
        for (int a = 0; a < kAspectCount; ++a) {
            const std::size_t i = static_cast<std::size_t>(a);
            if (!r.results[i]) continue;
            const std::string &field = pop_.aspects[i].resultField;
            const int earlier = levels_.of(pop_.aspects[i].scale).below(r.results[i]);
            // Two linked rows for some results of the current year: from 0 to the point below on
            // 10 December, then from there to the final result on the assessment date. The pupil
            // must have arrived by then, and there must be a lower point to start from.
            if (r.year == o_.year && earlier && p.doa.julian < winter.julian && rng.chance(0.25)) {
                // a first judgement in the autumn
                row(field, 0, earlier, winter, a, methods_.manualEdit);
                row(field, earlier, r.results[i], r.assessed, a, resultMethod);
            } else {
                row(field, 0, r.results[i], r.assessed, a, resultMethod);
            }
        }
    }

    void addNotesAndQualifications(const Pupil &p, const YearRecord &r, Random &rng) {
        if (rng.chance(0.12)) {
            Note n;
            n.pupilId = p.id;
            // Notes start in mid-September or on arrival, whichever is later.
            n.created = randomDate(rng, Date{std::max(Date::fromYmd(r.year - 1, 9, 15).julian, p.doa.julian)},
                                   Date::fromYmd(r.year, 7, 10));
            if (rng.chance(0.3)) n.updated = dateAfter(n.created, rng.between(1, 40));
            // The date of the last change, or of creation when the note was never updated.
            n.indexDate = n.updated.isBlank() ? n.created : n.updated;
            n.text = pick(rng, kNotes);
            pop_.notes.push_back(n);
        }
        if (r.yearGroup >= 10 && r.yearGroup <= 14 && rng.chance(0.35)) {
            Qualification q;
            q.pupilId = p.id;
            q.academicYear = std::to_string(r.year - 1) + "/" + std::to_string(r.year);
            // The lookup is tested first because at() throws for a year group the table lacks;
            // such a qualification gets an empty NC year.
            q.ncYear = ncYears_.count(r.yearGroup) ? ncYears_.at(r.yearGroup) : std::string();
            q.type = qualTypes_[static_cast<std::size_t>(rng.below(static_cast<int>(qualTypes_.size())))];
            // Entry levels and level 1: what special-school leavers mostly achieve.
            const int lowLevels = std::min(4, static_cast<int>(nqfLevels_.size()));
            // Takes from the first four rows of the table, or fewer if it is shorter, so the row
            // order of NQFLEVELS.DBF decides which levels can occur.
            q.nqfLevel = nqfLevels_[static_cast<std::size_t>(rng.below(lowLevels))];
            pop_.qualifications.push_back(q);
        }
    }

    // GCSE English and Mathematics grades for some Key Stage 4 pupils of the current year: a
    // prediction for most of them, the results for those past Year 11. A stream of its own, so
    // that the rest of the tree stays as it was.
    void addGcseGrades(const Pupil &p, const YearRecord &r) {
        if (r.yearGroup < 10 || r.yearGroup > 14) return;
        Random rng = Random::stream(o_.seed, "gcse", static_cast<std::uint64_t>(p.id));
        if (!rng.chance(0.7)) return;
        // Mostly the lower grades, as special-school pupils sit them.
        static const char *const kGrades[] = {"G", "F", "E", "D", "C", "B", "A", "A*"};
        // Moves a base grade by at most one step and holds it inside the list. Base 3, a D, can
        // become E, D or C; bases end at 4, so B is the best grade reached.
        auto grade = [&rng](int base) {
            const int g = std::clamp(base + rng.between(-1, 1), 0, 7);
            return std::string(kGrades[g]);
        };
        GcseGrades g;
        g.pupilId = p.id;
        const int english = rng.between(0, 4), maths = rng.between(0, 4);
        g.englishPredicted = grade(english);
        g.mathsPredicted = grade(maths);
        // The result is drawn afresh around the same base as the prediction, so the two are close
        // but can differ by up to two grades.
        if (r.yearGroup >= 12) {
            g.englishResult = grade(english);
            g.mathsResult = grade(maths);
        }
        pop_.gcse.push_back(g);
    }

    // METHOD_ID of the audit methods the demo history uses, found by name in Methods.dbf.
    struct Methods {
        // loadMethods fills these by position, so a new field needs its id() call at the same
        // place in that list.
        int manualEdit, autoTargets, targetsVerified, importAm7, importExcel, importSchool, pupilsSims, pupilsCtf;
    };
    static Methods loadMethods(const ReferenceTable &t) {
        // Takes the first row with the name. A missing method stops the build at the start, before
        // any pupil is made.
        auto id = [&](const char *name) {
            for (std::size_t r = 0; r < t.rows.size(); ++r)
                if (t.text(r, "AUDIT_TYPE") == name) return static_cast<int>(t.number(r, "METHOD_ID"));
            throw ReferenceError(t.csvPath + ": no audit method " + name);
        };
        return {id("AUD_ManualEdit"),  id("AUD_AutoTargets"),  id("AUD_TargetsVerified"), id("AUD_ImportSIMSAM7"),
                id("AUD_ImportExcel"), id("AUD_ImportSchool"), id("AUD_PupilsSIMS"),      id("AUD_PupilsCTF")};
    }

    // Both are held by reference, so the caller's options and reference data must outlive the
    // Builder.
    const DemoOptions &o_;
    const ReferenceData &ref_;
    Levels levels_;
    Methods methods_;
    Population pop_;
    // Filled in for school trees only.
    SchoolInfo home_;
    std::vector<SchoolInfo> inventedSchools_;
    std::vector<std::string> ethnicities_, languages_, qualTypes_, nqfLevels_;
    std::map<int, std::string> ncYears_;
    // Counters that go on from pupil to pupil, the first keyed by school number and two-digit
    // year, the second by school number. UPNs and admission numbers therefore depend on the order
    // in which pupils are made.
    std::map<std::string, int> upnSerials_, admissions_;
    std::vector<ClassEntry> classes_;
};

}  // namespace

// Whole days since 30 December 1899 with the time as a fraction, the convention of OLE dates. Nine
// in the morning on 31 December 1899 is 1 + 32400 / 86400 = 1.375.
double auditStamp(Date date, int seconds) {
    static const std::int32_t epoch = Date::fromYmd(1899, 12, 30).julian;
    return (date.julian - epoch) + seconds / 86400.0;
}

// Lets other code make UPNs with the same check letter. It expects all twelve characters after the
// letter, since the weights go by position.
std::string upnWithCheckLetter(const std::string &rest12) { return upnCheckLetter(rest12) + rest12; }

// Given names replace the drawn ones only after everything is built, so dates, levels and history
// stay the same for a seed with or without them. With three names, pupils 0, 3 and 6 share the
// first.
Population buildPopulation(const DemoOptions &options, const ReferenceData &reference) {
    Population pop = Builder(options, reference).build();
    // Given names in turn, so that any group of pupils a report lists holds them.
    if (!options.names.empty())
        for (std::size_t k = 0; k < pop.pupils.size(); ++k) {
            const DemoName &n = options.names[k % options.names.size()];
            pop.pupils[k].surname = n.surname;
            pop.pupils[k].forename = n.forename;
        }
    return pop;
}

}  // namespace tarlo::mkdemo
