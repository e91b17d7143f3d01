// wide_main.cpp - a console program whose main function is wmain: it gets
// its arguments and environment as UTF-16, and its static objects are built
// before it runs.

#include <cstdio>
#include <cwchar>

namespace {

int g_built = 0;
struct Built {
  Built() { g_built = 1; }
};
Built g_object;

}  // namespace

int wmain(int argc, wchar_t** argv, wchar_t** envp) {
  std::printf("wmain argc=%d built=%d", argc, g_built);
  for (int i = 1; i < argc; ++i) {
    std::printf(" arg%d=", i);
    for (const wchar_t* c = argv[i]; *c != L'\0'; ++c)
      std::printf("U+%04X", static_cast<unsigned>(*c));
  }
  bool found = false;
  for (wchar_t** entry = envp; *entry != nullptr; ++entry)
    if (std::wcsncmp(*entry, L"ZN_RUNTIME_WIDE=", 16) == 0) found = true;
  std::printf(" environment=%d\n", found ? 1 : 0);
  return 0;
}
