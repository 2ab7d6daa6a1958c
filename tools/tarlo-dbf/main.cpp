// tarlo-dbf: looks into Tarlo's tables for support staff and tests.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "core/dbf/DbfError.h"

namespace {

const char *kUsage = "Usage:\n"
                     "  tarlo-dbf info FILE [--password P]\n"
                     "      the header, the fields with type, width and decimals, and the index's tags with\n"
                     "      key type, key length, entries (- for a tag not built yet), expression and options\n"
                     "  tarlo-dbf dump FILE [--tag TAG] [--filter EXPR] [--deleted] [--password P]\n"
                     "      the records as CSV (RFC 4180, UTF-8) under a row of field names, in the order of\n"
                     "      TAG or else in natural order; --deleted adds the deleted records and a last column\n"
                     "      DELETED() of T or F\n"
                     "  tarlo-dbf eval FILE EXPR [--deleted] [--password P]\n"
                     "      the value of an xBase expression, one line per record\n"
                     "  tarlo-dbf seek FILE TAG KEY [--deleted] [--password P]\n"
                     "      the records whose key in TAG starts with KEY (numeric and date tags: equals it;\n"
                     "      dates as YYYYMMDD), as dump writes them\n"
                     "  tarlo-dbf reindex FILE [--catalogue] [--password P]\n"
                     "      rebuilds every tag of the table's index from the definitions the index holds;\n"
                     "      with --catalogue, from the table catalogue's where the index's are unreadable;\n"
                     "      case-insensitive tags made before letters were folded (\"[older key rule]\" in\n"
                     "      info) are rebuilt by the current rule\n"
                     "  tarlo-dbf check FILE [--password P]\n"
                     "      checks the records and every tag against a rebuild; prints each fault and exits 1\n"
                     "      when there is one, a tag kept by the older key rule included\n"
                     "\n"
                     "  -- ends the options: an expression or key that starts with - follows it.\n"
                     "  Text that is not UTF-8 is written with each such byte as \\xNN. When the index is\n"
                     "  damaged, info and dump warn and show the records in natural order.\n";

// Returns 2, so that a caller can write "return usage(...)" and a wrong command line can be told
// from a fault, which exits with 1. The text goes to stderr and leaves stdout to the command's own
// output.
int usage(const std::string &fault) {
    std::cerr << "tarlo-dbf: " << fault << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised only as the first argument. Asked for, it exits with 0; an empty command
    // line prints the same text but exits with 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    const std::vector<std::string> commands = {"info", "dump", "eval", "seek", "reindex", "check"};
    // The command is settled before the options are read, because the loop below accepts some
    // options for certain commands only.
    if (std::find(commands.begin(), commands.end(), command) == commands.end())
        return usage("unknown command " + command);

    tarlo::tools::CommandOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Moves i on to the option's value and returns a pointer into args, which stays valid
        // because args does not change. It returns null when the option is the last argument. The
        // value may itself start with a dash: "--filter -1" takes -1 as the expression.
        auto value = [&]() -> const std::string * { return i + 1 < args.size() ? &args[++i] : nullptr; };
        // Tested first, so that after "--" even a second "--" or the name of an option is taken as
        // plain text.
        if (optionsEnded) {
            positional.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--password") {
            const std::string *v = value();
            if (!v) return usage("--password needs a value");
            options.password = *v;
        } else if (a == "--filter" && command == "dump") {
            const std::string *v = value();
            if (!v) return usage("--filter needs an expression");
            options.filter = *v;
        } else if (a == "--tag" && command == "dump") {
            const std::string *v = value();
            if (!v) return usage("--tag needs a tag name");
            options.tag = *v;
        } else if (a == "--deleted" && (command == "dump" || command == "eval" || command == "seek")) {
            options.showDeleted = true;
        } else if (a == "--catalogue" && command == "reindex") {
            // An option that belongs to another command falls through to here too: "--tag" with
            // eval is reported as unknown for eval. A single "-" is too short for this test and
            // counts as a positional argument.
            options.catalogue = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("unknown option " + a + " for " + command + " (put -- before an argument that starts with -)");
        } else {
            positional.push_back(a);
        }
    }
    // Checking the exact count here is what makes positional[1] and positional[2] valid in the
    // calls below: eval has 2 arguments, seek has 3 and the others have just the file.
    const std::size_t wanted = command == "eval" ? 2 : command == "seek" ? 3 : 1;
    if (positional.size() != wanted)
        return usage(command == "eval"   ? "eval needs FILE and EXPR"
                     : command == "seek" ? "seek needs FILE, TAG and KEY"
                                         : command + " needs FILE");
    options.file = positional[0];

    int rc = 0;
    try {
        if (command == "info")
            tarlo::tools::info(options, std::cout, std::cerr);
        else if (command == "dump")
            tarlo::tools::dump(options, std::cout, std::cerr);
        else if (command == "eval")
            tarlo::tools::eval(options, positional[1], std::cout);
        else if (command == "seek")
            tarlo::tools::seek(options, positional[1], positional[2], std::cout);
        else if (command == "reindex")
            tarlo::tools::reindex(options, std::cout);
        else
            rc = tarlo::tools::check(options, std::cout) ? 0 : 1;
        // Standard output is buffered and does not throw by default, so a full disk may show up
        // only at the flush. Throwing inside the try block sends it down the same path as an
        // engine fault, with exit code 1.
        std::cout.flush();
        if (!std::cout) throw tarlo::dbf::DbfError(tarlo::dbf::ErrorCode::Io, "Writing the output failed");
    } catch (const tarlo::dbf::DbfError &e) {
        // What the command wrote before the fault goes out ahead of the message, so the two appear
        // in order on a terminal.
        std::cout.flush();
        std::cerr << "tarlo-dbf: " << e.what() << "\n";
        return 1;
    }
    return rc;
}
