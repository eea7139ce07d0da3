/// @file lsan_off.cpp Mesa keeps allocations until the process ends and
/// unloads itself before the leak check, which then can't tell whose they
/// are; the leak check belongs to the test programs that drive no GPU.
extern "C" int __lsan_is_turned_off() { return 1; }
