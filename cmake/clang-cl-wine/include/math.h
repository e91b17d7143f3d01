// math.h - Wine's, completed to what the UCRT's header declares and the
// Microsoft STL's <cmath> names: the long double forms (long double is
// double in this ABI, so each is the double function), a few float and
// C99 functions that ucrtbase.dll exports but Wine's header does not
// declare, float_t and double_t, and in C++ the classification functions
// as functions rather than Wine's macros, which the STL's overloads of the
// same names cannot coexist with.

#include_next <math.h>

#ifndef ZN_SHIM_MATH_H
#define ZN_SHIM_MATH_H

#undef fpclassify
#undef signbit
#undef isinf
#undef isnan
#undef isnormal
#undef isfinite

#ifdef __cplusplus
extern "C" {
#endif
// Each type stands for itself, which matches arithmetic evaluated in the operands' own precision.
typedef float float_t;
typedef double double_t;
// Only declarations: the code comes from the runtime DLL, and C linkage keeps the names unmangled
// so that the import resolves. The wrappers for erfc, fma, nan and nexttoward further down rely on
// these and must stay below them.
__declspec(dllimport) double __cdecl erfc(double);
__declspec(dllimport) float __cdecl erfcf(float);
__declspec(dllimport) double __cdecl fma(double, double, double);
__declspec(dllimport) double __cdecl nexttoward(double, long double);
__declspec(dllimport) float __cdecl fmaf(float, float, float);
__declspec(dllimport) double __cdecl nan(const char*);
__declspec(dllimport) float __cdecl nanf(const char*);
__declspec(dllimport) float __cdecl nexttowardf(float, long double);

// From here on each wrapper narrows its argument, calls the double function and widens the result.
// Neither conversion loses a bit, since both types have the same format. Being static inline, the
// wrappers need no import and can be included in many translation units without duplicate symbols.
static inline long double __cdecl acoshl(long double x) { return acosh((double)x); }
static inline long double __cdecl acosl(long double x) { return acos((double)x); }
static inline long double __cdecl asinhl(long double x) { return asinh((double)x); }
static inline long double __cdecl asinl(long double x) { return asin((double)x); }
static inline long double __cdecl atanhl(long double x) { return atanh((double)x); }
static inline long double __cdecl atanl(long double x) { return atan((double)x); }
static inline long double __cdecl cbrtl(long double x) { return cbrt((double)x); }
static inline long double __cdecl ceill(long double x) { return ceil((double)x); }
static inline long double __cdecl coshl(long double x) { return cosh((double)x); }
static inline long double __cdecl cosl(long double x) { return cos((double)x); }
static inline long double __cdecl erfcl(long double x) { return erfc((double)x); }
static inline long double __cdecl erfl(long double x) { return erf((double)x); }
static inline long double __cdecl exp2l(long double x) { return exp2((double)x); }
static inline long double __cdecl expl(long double x) { return exp((double)x); }
// Not the same as expl(x) - 1 for tiny arguments: with x = 1e-20 that subtraction gives 0, while
// expm1 keeps about 1e-20.
static inline long double __cdecl expm1l(long double x) { return expm1((double)x); }
static inline long double __cdecl floorl(long double x) { return floor((double)x); }
static inline long double __cdecl lgammal(long double x) { return lgamma((double)x); }
static inline long double __cdecl log10l(long double x) { return log10((double)x); }
static inline long double __cdecl log1pl(long double x) { return log1p((double)x); }
static inline long double __cdecl log2l(long double x) { return log2((double)x); }
static inline long double __cdecl logbl(long double x) { return logb((double)x); }
static inline long double __cdecl logl(long double x) { return log((double)x); }
static inline long double __cdecl nearbyintl(long double x) { return nearbyint((double)x); }
// rint follows the current rounding mode, by default ties to even, so 2.5 gives 2; roundl takes
// halves away from zero and gives 3. nearbyintl rounds as rintl does but does not raise the
// inexact flag.
static inline long double __cdecl rintl(long double x) { return rint((double)x); }
static inline long double __cdecl roundl(long double x) { return round((double)x); }
static inline long double __cdecl sinhl(long double x) { return sinh((double)x); }
static inline long double __cdecl sinl(long double x) { return sin((double)x); }
static inline long double __cdecl sqrtl(long double x) { return sqrt((double)x); }
static inline long double __cdecl tanhl(long double x) { return tanh((double)x); }
static inline long double __cdecl tanl(long double x) { return tan((double)x); }
static inline long double __cdecl tgammal(long double x) { return tgamma((double)x); }
// Rounds toward zero, so -2.7 gives -2 where floorl gives -3.
static inline long double __cdecl truncl(long double x) { return trunc((double)x); }
// Despite the parameter names, the first argument is the ordinate: atan2l(1, 0) is pi/2 and
// atan2l(0, 1) is 0. The order must be passed on unchanged.
static inline long double __cdecl atan2l(long double x, long double y) {
  return atan2((double)x, (double)y);
}
static inline long double __cdecl copysignl(long double x, long double y) {
  return copysign((double)x, (double)y);
}
static inline long double __cdecl fdiml(long double x, long double y) {
  return fdim((double)x, (double)y);
}
// When just one argument is a NaN, fmax and fmin return the other one, which a plain comparison
// would not guarantee.
static inline long double __cdecl fmaxl(long double x, long double y) {
  return fmax((double)x, (double)y);
}
static inline long double __cdecl fminl(long double x, long double y) {
  return fmin((double)x, (double)y);
}
// The quotient is truncated, so the result takes the sign of x: fmodl(5, 3) is 2. remainderl
// rounds the quotient to nearest instead and gives -1 for the same input.
static inline long double __cdecl fmodl(long double x, long double y) {
  return fmod((double)x, (double)y);
}
// hypot avoids overflow in the squares: 3e200 and 4e200 give about 5e200, though either square is
// beyond a double.
static inline long double __cdecl hypotl(long double x, long double y) {
  return hypot((double)x, (double)y);
}
// The step is one double step, so from 1 toward 2 the result is 1 + 2^-52.
static inline long double __cdecl nextafterl(long double x, long double y) {
  return nextafter((double)x, (double)y);
}
static inline long double __cdecl nexttowardl(long double x, long double y) {
  return nexttoward((double)x, (double)y);
}
static inline long double __cdecl powl(long double x, long double y) {
  return pow((double)x, (double)y);
}
static inline long double __cdecl remainderl(long double x, long double y) {
  return remainder((double)x, (double)y);
}
// The product and sum are rounded once, at the end; writing x * y + z could round twice.
static inline long double __cdecl fmal(long double x, long double y, long double z) {
  return fma((double)x, (double)y, (double)z);
}
// Splits x into a fraction of magnitude in [0.5, 1) and a power of two: 8 gives 0.5 with exponent
// 4, and ldexpl(0.5, 4) restores 8. Zero gives zero for both.
static inline long double __cdecl frexpl(long double x, int* exponent) {
  return frexp((double)x, exponent);
}
static inline long double __cdecl ldexpl(long double x, int exponent) {
  return ldexp((double)x, exponent);
}
static inline long double __cdecl modfl(long double x, long double* whole) {
  // modf wants a double*, and long double* remains a distinct type even at equal size, so the
  // whole part goes through a local. For -3.25 the whole part is -3 and the fraction -0.25; both
  // keep the sign of x.
  double part;
  const double fraction = modf((double)x, &part);
  *whole = part;
  return fraction;
}
// The quotient is rounded to nearest, and only its sign and low bits are promised: 5 by 3 returns
// -1 and stores 2.
static inline long double __cdecl remquol(long double x, long double y, int* quotient) {
  return remquo((double)x, (double)y, quotient);
}
static inline long double __cdecl scalbnl(long double x, int n) { return scalbn((double)x, n); }
static inline long double __cdecl scalblnl(long double x, long n) { return scalbln((double)x, n); }
static inline int __cdecl ilogbl(long double x) { return ilogb((double)x); }
static inline long long __cdecl llrintl(long double x) { return llrint((double)x); }
static inline long long __cdecl llroundl(long double x) { return llround((double)x); }
// long has 32 bits on Windows, also in 64-bit programs, so larger results need the llrintl and
// llroundl forms.
static inline long __cdecl lrintl(long double x) { return lrint((double)x); }
static inline long __cdecl lroundl(long double x) { return lround((double)x); }
static inline long double __cdecl nanl(const char* tag) { return nan(tag); }
#ifdef __cplusplus
}

// The UCRT's C++ forms; isfinite, isinf, isnan and isnormal come from the
// STL's <cmath>.
extern "C++" {
// Overloads that share a name need C++ linkage; the enclosing block gives it even if this header
// is included inside an extern "C" block.
inline int fpclassify(float x) noexcept { return _fdclass(x); }
inline int fpclassify(double x) noexcept { return _dclass(x); }
inline int fpclassify(long double x) noexcept { return _dclass(static_cast<double>(x)); }
// Reads the sign bit itself, so -0.0 answers true where x < 0 would be false, and a NaN's sign is
// seen too. The builtin promises only nonzero, hence the comparison.
inline bool signbit(float x) noexcept { return __builtin_signbit(x) != 0; }
inline bool signbit(double x) noexcept { return __builtin_signbit(x) != 0; }
inline bool signbit(long double x) noexcept { return __builtin_signbit(x) != 0; }
}
#endif

#endif  // ZN_SHIM_MATH_H
