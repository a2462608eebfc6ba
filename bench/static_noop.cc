// The floor of a statically linked tool: a program that does nothing, linked
// as wirepeek is, started with the same argument.
int main() { return 0; }
