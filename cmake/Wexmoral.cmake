# Build helpers shared by every folder. A library is every .cpp under its folder (its public
# headers sit in <folder>/include); a test program is every *_test.cpp under its test folder.
# New files need no CMake edit; new folders add one line where their parent lists its children.

set(WEXMORAL_WARNINGS -Wall -Wextra)

# wexmoral_library(<target> DEPS <targets...> [PRIVATE_DEPS <targets...>])
# Globs the calling folder; main.cpp files belong to programs, not libraries.
function(wexmoral_library target)
    cmake_parse_arguments(arg "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(${target} ${WEXMORAL_LIBRARY_TYPE} ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${WEXMORAL_WARNINGS})
    target_link_libraries(${target} PUBLIC ${arg_DEPS} PRIVATE ${arg_PRIVATE_DEPS})
endfunction()

# wexmoral_test_program(<name> DIR <folder under tests/> LIBS <targets...> [INTERNALS <folders...>])
# INTERNALS lets white-box tests include the private headers of the folders they test.
function(wexmoral_test_program name)
    cmake_parse_arguments(arg "" "DIR" "LIBS;INTERNALS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DIR}/*_test.cpp
                                                ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DIR}/*_fixture.cpp)
    add_executable(${name} ${sources})
    target_precompile_headers(${name} REUSE_FROM test_main)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(folder IN LISTS arg_INTERNALS)
        target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/${folder})
    endforeach()
    target_compile_options(${name} PRIVATE ${WEXMORAL_WARNINGS})
    target_link_libraries(${name} PRIVATE ${arg_LIBS} test_main)
    # Lookups of the program's own functions by name need them in the dynamic symbol table.
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "TZ=UTC;LC_ALL=C.UTF-8;WEXMORAL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# wexmoral_bench_program(<name> DIR <folder under bench/> LIBS <targets...>)
function(wexmoral_bench_program name)
    cmake_parse_arguments(arg "" "DIR" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DIR}/*_bench.cpp)
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${WEXMORAL_WARNINGS})
    target_link_libraries(${name} PRIVATE ${arg_LIBS} bench_support)
endfunction()
