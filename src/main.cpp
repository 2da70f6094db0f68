// The quorvel program's entry point.
#include <cstdio>

int main() {
  std::fputs("{\"core\":\"quorvel\",\"error\":\"noch nicht verfügbar\"}\n", stdout);
  return 1;
}
