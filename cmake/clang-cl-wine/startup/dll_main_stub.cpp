// dll_main_stub.cpp - the DllMain of a DLL that has none of its own, as
// Visual C++'s runtime supplies one: the linker takes this object from the
// start-up library only when no object of the DLL defines DllMain.

extern "C" int __stdcall DllMain(void* /*module*/, unsigned long /*reason*/, void* /*reserved*/) {
  return 1;
}
