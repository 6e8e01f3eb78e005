// Does nothing: its instructions are the start and the exit of any program
// linked the way this build links vorek and vorex.
int main() { return 0; }
