/*
 * Turns the command line into the options that describe a demo tree, and gives the defaults and
 * names that depend on the installation type. parseOptions() first reads the arguments one by one,
 * checking each value by itself, and then checks the options against each other, so their order on
 * the command line does not matter there. The first fault ends the parse with a message, and
 * options are handed over only when everything has passed. readNames() reports its faults in the
 * same way, and parseOptions() passes them on.
 */
#include "tools/tarlo-mkdemo/DemoOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>

#include "core/dbf/Text.h"

namespace tarlo::mkdemo {

const char *const kUsage =
    "Usage: tarlo-mkdemo --out DIR --type school|classroom|guest|la|vorn [options]\n"
    "Writes a complete Tarlo data tree with synthetic pupils into DIR (TARLO.INI names it).\n"
    "  --school NUM         the school of a school, classroom or guest tree (default 9991234)\n"
    "  --la NUM             the LA of an LA tree; for a Vorn tree an LA of the Vorn group (default 999)\n"
    "  --year YYYY          the effective academic year, named by the year it ends in (default 2011)\n"
    "  --pupils N           pupils in the register (default 120; LA 5000; Vorn 30000)\n"
    "  --las N              Vorn only: member LAs, invented beyond those of the reference data (default 6)\n"
    "  --history-years N    year tables before the effective year (default 5)\n"
    "  --password P         the table password (default: the product's own)\n"
    "  --no-password        plain DBF files that any DBF reader opens\n"
    "  --users              demo accounts (password \"tarlodemo\") instead of an empty USERS.DBF\n"
    "  --data DIR           the reference CSV files (default: data/reference of the source tree)\n"
    "  --seed N             another population (default 1)\n"
    "  --names FILE         the pupils take these names in turn: UTF-8, a line \"SURNAME<tab>FORENAME\"\n"
    "                       each, at most 35 characters a name (not for Vorn trees, which keep no names)\n"
    "  --force              write into DIR even when it is not empty\n"
    "  --shipped            the data tree of a new installation as the setup package ships it (no --type)\n"
    "  --installer-tables D with --shipped: also the installer's tables and an empty Til.dbf in D\n"
    "  --import-files D     school trees: also files to import from the tree's pupils (CSV, CTF, B Squared,\n"
    "                       BAREonline, workbooks) and hostile variants of them, in D; LA trees: the LA's\n"
    "                       CSV pupil file of all its schools (pupils_la.csv)\n";

// Zero stands for "not given", since --pupils accepts nothing below 1. The default then depends on
// the type, which may come later on the command line, so it is worked out here and not during the
// parse.
int DemoOptions::pupilCount() const {
    if (pupils > 0) return pupils;
    switch (type) {
    case InstallType::La: return 5000;
    case InstallType::Vorn: return 30000;
    default: return 120;
    }
}

// A tree of another type has one LA whatever las holds; for a Vorn tree zero again means that no
// number was given.
int DemoOptions::laCount() const { return type != InstallType::Vorn ? 1 : (las > 0 ? las : 6); }

// Gives the same words that --type accepts, so a new type needs a case here and a branch in
// parseOptions().
std::string typeName(InstallType type) {
    switch (type) {
    case InstallType::School: return "school";
    case InstallType::Classroom: return "classroom";
    case InstallType::Guest: return "guest";
    case InstallType::La: return "la";
    case InstallType::Vorn: return "vorn";
    }
    return {};
}

std::string displayName(InstallType type) {
    switch (type) {
    case InstallType::La: return "LA";
    case InstallType::Vorn: return "Vorn";
    default: return typeName(type);
    }
}

std::string systemType(InstallType type) {
    switch (type) {
    case InstallType::Classroom: return "CLASSROOM";
    case InstallType::Guest: return "GUEST";
    default: return "MAIN";  // LA and Vorn modules are Main installations
    }
}

namespace {

// Compares with '0' to '9' directly, which depends on no locale and is defined for negative char
// values, unlike std::isdigit.
bool digits(const std::string &s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
bool number(const std::string &s, T &out) {
    // from_chars skips no spaces and takes no plus sign, and it reports a number too large for T
    // as an error. The end pointer must reach the end of the text: "12x" stops after 12 and is
    // refused, as is an empty string.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string> &args) {
    ParsedOptions result;
    DemoOptions o;
    // These flags record that an option was given, which the value alone cannot show where the
    // field has a default.
    bool typeGiven = false, schoolGiven = false, laGiven = false, lasGiven = false, passwordGiven = false,
         noPassword = false;
    // Returns a copy of the result with the message set and the options untouched, so "return
    // fail(...)" ends the parse.
    auto fail = [&](const std::string &message) {
        result.error = message;
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const std::string *value = nullptr;
        // An option whose branch below reads *value must be listed here, or that branch would
        // dereference a null pointer. The next argument is taken whatever it looks like: "--out
        // --force" names a folder "--force".
        const bool takesValue = a == "--out" || a == "--type" || a == "--school" || a == "--la" || a == "--year" ||
                                a == "--pupils" || a == "--las" || a == "--password" || a == "--history-years" ||
                                a == "--data" || a == "--seed" || a == "--installer-tables" ||
                                a == "--import-files" || a == "--names";
        if (takesValue) {
            if (i + 1 >= args.size()) return fail(a + " needs a value");
            value = &args[++i];
        }
        // Ends the parse at once, so --help works without --out or --type; a fault in an argument
        // before it is still reported first.
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        } else if (a == "--out") {
            o.outDir = *value;
        } else if (a == "--type") {
            const std::string &t = *value;
            if (t == "school")
                o.type = InstallType::School;
            else if (t == "classroom")
                o.type = InstallType::Classroom;
            else if (t == "guest")
                o.type = InstallType::Guest;
            else if (t == "la")
                o.type = InstallType::La;
            else if (t == "vorn")
                o.type = InstallType::Vorn;
            else
                return fail("--type must be school, classroom, guest, la or vorn, not " + t);
            typeGiven = true;
        } else if (a == "--school") {
            if (!digits(*value, 7)) return fail("--school needs a seven-digit DfE number, not " + *value);
            o.school = *value;
            schoolGiven = true;
        } else if (a == "--la") {
            if (!digits(*value, 3)) return fail("--la needs a three-digit LA number, not " + *value);
            o.la = *value;
            laGiven = true;
        } else if (a == "--year") {
            // When the text is not a number the range tests are skipped, and the message quotes
            // the text as typed.
            if (!number(*value, o.year) || o.year < 2001 || o.year > 2099)
                return fail("--year needs an academic year from 2001 to 2099, not " + *value);
        } else if (a == "--pupils") {
            if (!number(*value, o.pupils) || o.pupils < 1 || o.pupils > 200000)
                return fail("--pupils needs a number from 1 to 200000, not " + *value);
        } else if (a == "--las") {
            if (!number(*value, o.las) || o.las < 1 || o.las > 40)
                return fail("--las needs a number from 1 to 40, not " + *value);
            lasGiven = true;
        } else if (a == "--history-years") {
            // Whether the years reach back too far depends on --year as well, which may follow, so
            // that is tested after the loop.
            if (!number(*value, o.historyYears) || o.historyYears < 0 || o.historyYears > 16)
                return fail("--history-years needs a number from 0 to 16, not " + *value);
        } else if (a == "--password") {
            o.password = *value;
            passwordGiven = true;
        } else if (a == "--no-password") {
            noPassword = true;
        } else if (a == "--users") {
            o.users = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--data") {
            o.dataDir = *value;
        } else if (a == "--shipped") {
            o.shipped = true;
        } else if (a == "--installer-tables") {
            o.installerTablesDir = *value;
        } else if (a == "--import-files") {
            o.importFilesDir = *value;
        } else if (a == "--names") {
            // The file is read during the parse, so a fault in it is reported ahead of a missing
            // --out or --type.
            ParsedNames names = readNames(*value);
            if (!names.error.empty()) return fail(names.error);
            o.names = std::move(names.names);
        } else if (a == "--seed") {
            if (!number(*value, o.seed)) return fail("--seed needs a whole number, not " + *value);
        } else {
            return fail("unknown argument " + a);
        }
    }
    if (o.outDir.empty()) return fail("--out DIR is required");
    if (!o.installerTablesDir.empty() && !o.shipped) return fail("--installer-tables is for --shipped trees");
    // Stands before the --shipped branch because that branch returns early and would otherwise
    // skip it.
    if (!o.importFilesDir.empty() && (o.shipped || !(o.schoolLevel() || o.type == InstallType::La)))
        return fail("--import-files is for school, classroom, guest and LA trees");
    if (o.shipped) {
        // A pupil count above 0 means that --pupils was given, as the loop refuses 0.
        if (typeGiven || o.users || o.pupils > 0)
            return fail("--shipped takes no --type, --users or --pupils: the installer chooses them");
        o.type = InstallType::School;
        o.year = kShippedYear;
        // The effective year has its own table, so this difference makes the earliest history
        // table that of kShippedFirstYear. Both settings replace whatever --year and
        // --history-years gave.
        o.historyYears = kShippedYear - kShippedFirstYear;
        if (noPassword) o.password.clear();
        result.options = o;
        return result;
    }
    if (!typeGiven) return fail("--type is required");
    if (!o.names.empty() && o.type == InstallType::Vorn) return fail("--names is not for Vorn trees: they keep no names");
    // The flag is needed because o.password may hold a default that the user did not type.
    if (passwordGiven && noPassword) return fail("--password and --no-password exclude each other");
    // An empty password is how the options express plain tables, so it has to be asked for by
    // --no-password and cannot slip in through an empty argument.
    if (passwordGiven && o.password.empty())
        return fail("--password needs a value; use --no-password for plain tables");
    if (noPassword) o.password.clear();
    if (schoolGiven && !o.schoolLevel()) return fail("--school is for school, classroom and guest trees");
    if (lasGiven && o.type != InstallType::Vorn) return fail("--las is for Vorn trees");
    if (o.schoolLevel()) {
        // The first three digits of the school number are its LA: 9991234 belongs to 999, so "--la
        // 998" with it is refused.
        if (laGiven && o.la != o.school.substr(0, 3))
            return fail("school " + o.school + " belongs to LA " + o.school.substr(0, 3) + ", not " + o.la);
        // Without --la the LA still follows the school, so the two agree in a school, classroom or
        // guest tree. LA and Vorn trees keep o.la as given.
        o.la = o.school.substr(0, 3);
    }
    // Year tables go back no further than 2000 (the product's lowest year).
    if (o.year - o.historyYears < 2000)
        return fail("--history-years " + std::to_string(o.historyYears) + " reaches before 2000 from " +
                    std::to_string(o.year));
    result.options = o;
    return result;
}

// Stops at the first fault and reports it with the file and line. Names read before it stay in the
// result, so a caller must look at the error first.
ParsedNames readNames(const std::string &path) {
    ParsedNames result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "--names cannot read " + path;
        return result;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Binary mode leaves the CR of a CRLF line end in place; it would otherwise become part of
        // the forename.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string where = path + " line " + std::to_string(number);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            result.error = "--names: " + where + " has no tab between the surname and the forename";
            return result;
        }
        DemoName n{line.substr(0, tab), line.substr(tab + 1)};
        for (const std::string *name : {&n.surname, &n.forename}) {
            // UTF-8 is checked before the length, because a count of characters means little on
            // malformed bytes.
            if (name->empty() || !dbf::isValidUtf8(*name)) {
                result.error = "--names: " + where + " has an empty name or one that is not UTF-8";
                return result;
            }
            // The limit is on characters and not on bytes, so names with accented letters are not
            // cut short by their longer encoding.
            if (dbf::characterCount(*name) > kNameCharacters) {
                result.error = "--names: " + where + " has a name of more than " + std::to_string(kNameCharacters) +
                               " characters: " + *name;
                return result;
            }
        }
        result.names.push_back(std::move(n));
    }
    // Reached by an empty file or one of blank lines only, which would otherwise look the same as
    // no --names at all.
    if (result.names.empty()) result.error = "--names: " + path + " holds no names";
    return result;
}

}  // namespace tarlo::mkdemo
