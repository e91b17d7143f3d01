// Calls one of the C++ runtime functions that the start-up code supplies.
// The program imports nothing from msvcp140.dll, so the function finds the
// msvcp140.dll in the program's folder, and must call its export.

#include <stdio.h>
#include <xfilesystem_abi.h>

int main() {
  printf("code page %lu\n", static_cast<unsigned long>(__std_fs_code_page()));
  return 0;
}
