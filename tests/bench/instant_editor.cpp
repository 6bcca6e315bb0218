// Stands in for the editor when only the cost of starting it is measured.
int main() {
  return 0;
}
