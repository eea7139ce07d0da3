/// @file shared_map.cpp Points the assembler instrumentation of afl-g++ at
/// the coverage map of AFL's run-time before any constructor runs.
///
/// Code instrumented through the assembler keeps a map pointer of its own and,
/// the first time it runs without one, maps the fuzzer's memory and starts a
/// fork server of the old kind. Static constructors (the sanitizers' among
/// them) run before the driver's main, so without this the old fork server
/// would answer afl-fuzz instead of the driver's persistent one. The run-time
/// maps the memory at an earlier priority; this hands that map over.
///
/// It is compiled by the plain compiler: were it instrumented, its own entry
/// would start the old fork server.
extern "C" unsigned char* __afl_area_ptr;
extern "C" unsigned char* __afl_global_area_ptr;

#pragma GCC diagnostic ignored "-Wprio-ctor-dtor"
__attribute__((constructor(10))) static void share_coverage_map() { __afl_global_area_ptr = __afl_area_ptr; }
