// zn_wine_undo_inline.h - Wine's windef.h defines `inline` as a macro, which
// the Microsoft STL refuses (error STL1006 "keyword macro"); C++ has the
// keyword. Included after Wine's headers wherever the STL may follow them.

#if defined(__cplusplus) && defined(inline)
#undef inline
#endif
