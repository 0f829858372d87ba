// The editor program.
#include <span>

#include "app/event_loop.h"

int main(int argc, char** argv) { return quorble::app::run_editor(std::span<char*>(argv, static_cast<std::size_t>(argc))); }
