// tarlo-dbf: looks into Tarlo's tables for support staff and tests.

#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "core/dbf/DbfError.h"

namespace {

const char *kUsage =
    "Usage:\n"
    "  tarlo-dbf info FILE [--password P]\n"
    "      the header and the fields with type, width and decimals\n"
    "  tarlo-dbf dump FILE [--filter EXPR] [--deleted] [--password P]\n"
    "      the records as CSV (RFC 4180, UTF-8) under a row of field names; --deleted adds the\n"
    "      deleted records and a last column DELETED() of T or F\n"
    "  tarlo-dbf eval FILE EXPR [--deleted] [--password P]\n"
    "      the value of an xBase expression, one line per record\n";

int usage(const std::string &fault)
{
    std::cerr << "tarlo-dbf: " << fault << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    if (command != "info" && command != "dump" && command != "eval")
        return usage("unknown command " + command);

    tarlo::tools::CommandOptions options;
    std::vector<std::string> positional;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> const std::string * { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--password") {
            const std::string *v = value();
            if (!v)
                return usage("--password needs a value");
            options.password = *v;
        } else if (a == "--filter" && command == "dump") {
            const std::string *v = value();
            if (!v)
                return usage("--filter needs an expression");
            options.filter = *v;
        } else if (a == "--deleted" && command != "info") {
            options.showDeleted = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return usage("unknown option " + a + " for " + command);
        } else {
            positional.push_back(a);
        }
    }
    const std::size_t wanted = command == "eval" ? 2 : 1;
    if (positional.size() != wanted)
        return usage(command == "eval" ? "eval needs FILE and EXPR" : command + " needs FILE");
    options.file = positional[0];

    try {
        if (command == "info")
            tarlo::tools::info(options, std::cout);
        else if (command == "dump")
            tarlo::tools::dump(options, std::cout);
        else
            tarlo::tools::eval(options, positional[1], std::cout);
        std::cout.flush();
        if (!std::cout)
            throw tarlo::dbf::DbfError(tarlo::dbf::ErrorCode::Io, "Writing the output failed");
    } catch (const tarlo::dbf::DbfError &e) {
        std::cout.flush();
        std::cerr << "tarlo-dbf: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
