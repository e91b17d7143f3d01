// sal.h - Wine's source annotations, completed with the ones the Microsoft
// STL uses that Wine's header lacks. They only inform static analysis, so
// each of them is empty here.

#include_next <sal.h>

#ifndef ZN_SHIM_SAL_H
#define ZN_SHIM_SAL_H
#ifndef _Check_return_
#define _Check_return_
#endif
#ifndef _Check_return_opt_
#define _Check_return_opt_
#endif
#ifndef _In_
#define _In_
#endif
#ifndef _In_opt_
#define _In_opt_
#endif
#ifndef _In_opt_z_
#define _In_opt_z_
#endif
#ifndef _In_z_
#define _In_z_
#endif
#ifndef _Inout_
#define _Inout_
#endif
#ifndef _Inout_opt_
#define _Inout_opt_
#endif
#ifndef _Out_
#define _Out_
#endif
#ifndef _Out_opt_
#define _Out_opt_
#endif
#ifndef _Ret_z_
#define _Ret_z_
#endif
#ifndef _Deref_post_opt_valid_
#define _Deref_post_opt_valid_
#endif
#ifndef _Field_z_
#define _Field_z_
#endif
#ifndef _Outptr_opt_result_maybenull_
#define _Outptr_opt_result_maybenull_
#endif
#ifndef _Printf_format_string_
#define _Printf_format_string_
#endif
#ifndef _Scanf_format_string_
#define _Scanf_format_string_
#endif
#ifndef _Analysis_assume_
// The annotations from here on take arguments, so they are function-like and variadic: however
// many commas the argument holds, it vanishes whole. The expression given here is dropped too and
// never evaluated, so it must have no side effect the program needs.
#define _Analysis_assume_(...)
#endif
#ifndef _Guarded_by_
#define _Guarded_by_(...)
#endif
#ifndef _In_range_
#define _In_range_(...)
#endif
#ifndef _In_reads_
// The size expression disappears with the annotation, so it may name a parameter declared later in
// the same list: _In_reads_(count) const char* p, size_t count leaves just the two parameters.
#define _In_reads_(...)
#endif
#ifndef _Out_writes_
#define _Out_writes_(...)
#endif
#ifndef _Out_writes_all_
#define _Out_writes_all_(...)
#endif
#ifndef _Out_writes_bytes_
#define _Out_writes_bytes_(...)
#endif
#ifndef _Out_writes_opt_
#define _Out_writes_opt_(...)
#endif
#ifndef _Out_writes_z_
#define _Out_writes_z_(...)
#endif
#ifndef _Post_equal_to_
#define _Post_equal_to_(...)
#endif
#ifndef _Post_readable_size_
#define _Post_readable_size_(...)
#endif
#ifndef _Post_satisfies_
#define _Post_satisfies_(...)
#endif
#ifndef _Pre_satisfies_
#define _Pre_satisfies_(...)
#endif
#ifndef _Ret_range_
#define _Ret_range_(...)
#endif
#ifndef _Success_
// Conditions such as return != 0 are not valid C++ in this place, so the argument has to be
// discarded rather than passed on.
#define _Success_(...)
#endif
#ifndef _When_
// Annotations nested in the argument vanish along with the condition.
#define _When_(...)
#endif
#endif  // ZN_SHIM_SAL_H
