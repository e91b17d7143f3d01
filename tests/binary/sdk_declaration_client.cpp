// sdk_declaration_client.cpp - znGetWinVersion as a module built with the
// Windows SDK declares it: the SDK's winnt.h names the record's struct
// _OSVERSIONINFOEXA, and the tag is part of the decorated name the module
// imports. No Windows header is read here, so the name this client asks the
// DLL for does not depend on the headers the DLL was built with.

typedef struct _OSVERSIONINFOEXA {
  unsigned long dwOSVersionInfoSize;
  unsigned long dwMajorVersion;
  unsigned long dwMinorVersion;
  unsigned long dwBuildNumber;
  unsigned long dwPlatformId;
  char szCSDVersion[128];
  unsigned short wServicePackMajor;
  unsigned short wServicePackMinor;
  unsigned short wSuiteMask;
  unsigned char wProductType;
  unsigned char wReserved;
} OSVERSIONINFOEXA;

__declspec(dllimport) const OSVERSIONINFOEXA* znGetWinVersion();

int main() { return znGetWinVersion() != nullptr ? 0 : 1; }
