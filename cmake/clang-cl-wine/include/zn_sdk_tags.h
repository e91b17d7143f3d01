// zn_sdk_tags.h - force-included into every translation unit built with this
// toolchain: Windows records carry the Windows SDK's struct tags.
//
// A C++ name decorates a record by its tag. The SDK declares
// "typedef struct _OSVERSIONINFOEXA {...} OSVERSIONINFOEXA", Wine's winnt.h
// an untagged struct named by the typedef alone, so a function that returns
// OSVERSIONINFOEXA* would be ?f@@YAPEBUOSVERSIONINFOEXA@@XZ here and
// ?f@@YAPEBU_OSVERSIONINFOEXA@@XZ in every module built with the SDK. With
// the typedef's own name spelt as the SDK's tag, both decorate alike.
//
// Only the records that cross a module boundary by decorated name are here.

#ifndef ZN_SHIM_SDK_TAGS_H
#define ZN_SHIM_SDK_TAGS_H
#define OSVERSIONINFOEXA _OSVERSIONINFOEXA
#endif
