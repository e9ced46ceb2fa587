/*
 * Program entry: RunCorvex runs everything, and its result is the exit status.
 */
#include "app/corvex_startup.h"

int main(int argc, char** argv) { return app::RunCorvex(argc, argv); }
