// zn_mbstate.h - the UCRT's conversion state (8 bytes), which its
// corecrt.h declares for every C header; see wchar.h.

#ifndef ZN_SHIM_MBSTATE_H
#define ZN_SHIM_MBSTATE_H
#ifdef __cplusplus
extern "C" {
#endif
typedef struct _Mbstatet {
  unsigned long _Wchar;
  unsigned short _Byte, _State;
} _Mbstatet;
#ifdef __cplusplus
}
#endif
#endif
