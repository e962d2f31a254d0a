/* The floor under the start-up figure: a C program that does nothing but say it has started and wait for a
   key, started as the door is (the same terminal, the same C library). What its start costs is what the
   machine charges any program for one.

     start_floor      ends when standard input has a byte, ends or fails */
#include <unistd.h>

int main(void) {
  static const char ready[] = "ready\n";
  char key;
  if (write(STDOUT_FILENO, ready, sizeof ready - 1) < 0) return 1;
  return read(STDIN_FILENO, &key, 1) < 0;
}
