// libFuzzer entry point (clang only; not part of the normal build):
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARLO_ENGINE_ONLY=ON
//   cmake --build build-fuzz --target tarlo_dbf_expr_libfuzzer && build-fuzz/tests/core/dbf/expr/tarlo_dbf_expr_libfuzzer

#include <cstddef>
#include <cstdint>

#include "ExpressionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static tarlo::dbf::test::FuzzTarget target;
    target.run(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
