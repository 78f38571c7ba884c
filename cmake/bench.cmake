# Micro-benchmarks of the program's hot operations, one binary built with the
# normal build when Google Benchmark is installed. They are run by hand
# (build/dictumix_bench), never by the tests; bench/run.sh measures the whole
# program against its targets.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(dictumix_bench
    bench/bench_files.cc
    bench/console_bench.cc
    bench/extract_field_bench.cc
    bench/read_integer_bench.cc
    bench/read_line_bench.cc
    bench/select_quotation_bench.cc
    bench/stop_byte_search_bench.cc
  )
  target_include_directories(dictumix_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(dictumix_bench PRIVATE dictumix_core benchmark::benchmark_main)
else()
  message(STATUS "Google Benchmark not found: dictumix_bench is not built")
endif()

# The floor program bench/run.sh measures a run against (a static C program
# making the system calls of a run and no more) and its launcher of runs at
# once. Built when a C compiler is at hand; bench/run.sh builds its own
# copies with cc where it can.
include(CheckLanguage)
check_language(C)
if(CMAKE_C_COMPILER)
  enable_language(C)
  add_executable(dictumix_floor bench/floor.c)
  set_target_properties(dictumix_floor PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS ON)
  if(NOT DICTUMIX_SANITIZE)
    target_link_options(dictumix_floor PRIVATE -static)
  endif()
  add_executable(dictumix_at_once bench/at_once.c)
  set_target_properties(dictumix_at_once PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS ON)
else()
  message(STATUS "No C compiler: dictumix_floor is not built")
endif()
