// Writes the bundled sample project to the path given; run by the build.
#include <cstdio>

#include "app/sample_project.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Error: usage: quorble_write_sample <path>\n");
    return 1;
  }
  if (auto written = quorble::app::write_sample_project(argv[1]); !written) {
    std::fprintf(stderr, "Error: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
