// Entry: the command-line forms of the program.
#include <cstdio>

#include "sdk/globals.h"

static void command_line() {
  std::printf("\n\nThe required line parameters are:\n\n");
  std::printf("  1- Node Number or CONFIG \n\n");
  std::printf("  2- Path to LORD directory \n\n");
  std::printf("  e.g. C:\\LORD\\KELMORA\\%s * c:\\lord\\ (in 3RDPARTY.DAT)\n", executable.c_str());
  std::printf("       %s config  (to config %s)\n\n\n", executable.c_str(),
              "The Brenwick Tournament of Kelmora v2.00");
}

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    command_line();
    return 1;
  }
  command_line();
  return 1;
}
