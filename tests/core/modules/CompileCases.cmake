# Compiles TypedFieldCases.cpp once per case with the project's compiler and include folders.
# Case 0 must compile; each other case must fail with its expected diagnostic.
# Run as: cmake -DCXX=... -DSOURCE_DIR=... -DGENERATED_DIR=... -DCASES_FILE=... -P CompileCases.cmake
set(expectations
    "1|'SURNAM' is not a member of"
    "2|no matching function for call to 'tarlo::core::TableWriter::set\\([^)]*Logical[^)]*, const char"
    "3|no matching function for call to 'tarlo::core::TableWriter::set\\([^)]*Float[^)]*, const char")

function(compile_case case result_var output_var)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CXX} -fdiagnostics-color=never -std=c++20 -fsyntax-only -DTARLO_CASE=${case} -I${SOURCE_DIR} -I${GENERATED_DIR} ${CASES_FILE}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

compile_case(0 result out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The correctly spelt case does not compile:\n${out}")
endif()
message(STATUS "case 0 (correct fields) compiles")

foreach(expectation IN LISTS expectations)
    string(FIND "${expectation}" "|" bar)
    string(SUBSTRING "${expectation}" 0 ${bar} case)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${expectation}" ${from} -1 pattern)
    compile_case(${case} result out)
    if(result EQUAL 0)
        message(FATAL_ERROR "Case ${case} compiled, but it writes a field it must not")
    endif()
    if(NOT out MATCHES "${pattern}")
        message(FATAL_ERROR "Case ${case} failed for another reason than expected (${pattern}):\n${out}")
    endif()
    message(STATUS "case ${case} fails to compile as expected")
endforeach()
