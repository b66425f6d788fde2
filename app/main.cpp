// Kelvadore: the organizer window, the game window and the About box.

#include "app/startup.h"

int main(int argc, char **argv) { return kel::RunProgram(argc, argv); }
