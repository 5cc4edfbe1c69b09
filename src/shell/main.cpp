/*
 * Prints the product name and build version, then returns zero.
 */
#include <cstdio>

#include "Version.h"

int main() {
  std::printf("Verdalo_Suite %s\n", VERDALO_VERSION);
  return 0;
}
