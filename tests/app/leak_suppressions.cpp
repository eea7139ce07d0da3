/// @file leak_suppressions.cpp What the leak check of these tests leaves out.
///
/// With a display, SDL's audio start connects to the session's D-Bus, whose
/// library keeps a connection buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
