// Compiled by CompileCases.cmake once per case: case 0 must compile, every other case must fail
// with the diagnostic the script expects, which shows the typed fields catch the mistake.
#include "core/catalogue/TableFields.h"
#include "core/modules/TableWriter.h"

namespace U = tarlo::fields::Users;

void fill(tarlo::core::TableWriter &w) {
#if TARLO_CASE == 0
    w.set(U::SURNAME, "Smith");
    w.set(U::LIVE, true);
    w.set(U::ONCE_EXPIR, 0);
#elif TARLO_CASE == 1
    w.set(U::SURNAM, "Smith");  // misspelt field
#elif TARLO_CASE == 2
    w.set(U::LIVE, "yes");  // text for a logical
#elif TARLO_CASE == 3
    w.set(U::ONCE_EXPIR, "0");  // text for a number
#endif
}
