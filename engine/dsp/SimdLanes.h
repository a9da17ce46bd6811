#pragma once

// Samples side by side for the chunk kernels of the limiter. The vector extension of GCC and
// Clang applies each IEEE operation lane by lane, so a lane gives exactly the bits of the scalar
// expression, whatever the width. The kernels are written once as templates and run on Lanes for
// whole groups and on float for the rest of a chunk.

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// The kernels that run over whole chunks are also built for AVX2 and chosen at load time. The
// lanes carry out the same IEEE operations (no fused multiply-add: the clone targets AVX2 alone,
// which does not include FMA) either way, so the output does not depend on the processor.
// ThreadSanitizer builds keep the default kernels only: the load-time resolver that picks a
// clone is instrumented, runs before the sanitizer's runtime is up and crashes the program at
// start.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__SANITIZE_THREAD__)
 #define RIR_CHUNK_KERNEL __attribute__ ((target_clones ("avx2", "default")))
#else
 #define RIR_CHUNK_KERNEL
#endif

// Helpers on lanes are always inlined, so that inside an AVX2 kernel they are built for AVX2
// too and no vector crosses a call.
#define RIR_LANES inline __attribute__ ((always_inline))

namespace limitdsp
{
typedef float Float8 __attribute__ ((vector_size (32)));
typedef std::int32_t Int8 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));

// Eight lanes fill an AVX2 register; Clang refuses 32-byte vectors by value in the default
// build of a kernel, so there the kernels run on four.
#if defined(__clang__)
using Lanes = Float4;
#else
using Lanes = Float8;
#endif
constexpr int laneWidth = static_cast<int> (sizeof (Lanes) / sizeof (float));

/** Floats of room every chunk buffer keeps past its last sample, for a last group of lanes that
    runs past the chunk. */
constexpr int lanePadding = 16;
static_assert (lanePadding >= laneWidth, "a last group of lanes runs past the chunk");

/** x in every lane. Written as lane 0 shuffled into every lane: GCC builds the vector from the
    list { x, x, ... } of a value in a register lane by lane (five instructions for eight lanes,
    or a trip through the stack), the shuffle is one broadcast. */
template <typename V>
RIR_LANES V splat (float x) noexcept
{
    if constexpr (std::is_same_v<V, Float8>)
    {
        const Float8 v { x };
        return __builtin_shufflevector (v, v, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    else if constexpr (std::is_same_v<V, Float4>)
    {
        const Float4 v { x };
        return __builtin_shufflevector (v, v, 0, 0, 0, 0);
    }
    else if constexpr (std::is_same_v<V, float>)
        return x;
    else
    {
        V v = {};
        for (int l = 0; l < static_cast<int> (sizeof (V) / sizeof (float)); ++l)
            v[l] = x;
        return v;
    }
}

template <typename V>
RIR_LANES V loadAs (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V>
RIR_LANES void storeTo (float* p, V v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

/** A lane-wise choice; for float the condition is a bool, for vectors a lane mask. */
template <typename Condition, typename V>
RIR_LANES V select (Condition condition, V whenTrue, V whenFalse) noexcept
{
    return condition ? whenTrue : whenFalse;
}

// The forms of std::max and std::min, so that equal operands (+0 and -0) give the same one.
template <typename V> RIR_LANES V maxOf (V a, V b) noexcept { return a < b ? b : a; }
template <typename V> RIR_LANES V minOf (V a, V b) noexcept { return b < a ? b : a; }

template <typename V>
RIR_LANES auto bitsOf (V x) noexcept
{
    if constexpr (std::is_same_v<V, Float8>)
        return reinterpret_cast<Int8> (x);
    else
        return reinterpret_cast<Int4> (x);
}

template <typename V>
RIR_LANES V absOf (V x) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return __builtin_fabsf (x);
    else
        return reinterpret_cast<V> (bitsOf (x) & 0x7fffffff);
}

template <typename V>
RIR_LANES V copySign (V magnitude, V sign) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return __builtin_copysignf (magnitude, sign);
    else
        return reinterpret_cast<V> ((bitsOf (magnitude) & 0x7fffffff)
                                    | (bitsOf (sign) & std::numeric_limits<std::int32_t>::min()));
}

/** Truncation towards zero through a 32-bit integer (callers keep |x| far inside its range). */
template <typename V>
RIR_LANES V truncated (V x) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return static_cast<float> (static_cast<std::int32_t> (x));
    else
        return __builtin_convertvector (__builtin_convertvector (x, decltype (bitsOf (x))), V);
}

template <int width, int... lane>
RIR_LANES Lanes swappedLanes (Lanes v, std::integer_sequence<int, lane...>) noexcept
{
    // Lane l takes lane l ^ width: neighbouring blocks of `width` lanes change places.
    return __builtin_shufflevector (v, v, (lane ^ width)...);
}

/** The largest lane, for magnitudes (never -0 or NaN), where the order does not matter: the
    halves are folded onto each other, a few shuffles per chunk instead of one step per lane. */
template <int width = laneWidth / 2>
RIR_LANES float largestLane (Lanes lanes) noexcept
{
    lanes = maxOf (lanes, swappedLanes<width> (lanes, std::make_integer_sequence<int, laneWidth>()));
    if constexpr (width > 1)
        return largestLane<width / 2> (lanes);
    else
        return lanes[0];
}

/** The smallest lane, for gains (never -0 or NaN), where the order does not matter: folded as
    largestLane is. */
template <int width = laneWidth / 2>
RIR_LANES float smallestLane (Lanes lanes) noexcept
{
    lanes = minOf (lanes, swappedLanes<width> (lanes, std::make_integer_sequence<int, laneWidth>()));
    if constexpr (width > 1)
        return smallestLane<width / 2> (lanes);
    else
        return lanes[0];
}

template <int shift, int... lane>
RIR_LANES Lanes shiftedLanes (Lanes v, Lanes fill, std::integer_sequence<int, lane...>) noexcept
{
    // Positive shifts move lane l to lane l + shift, negative ones to lane l + shift; the lanes
    // left empty take `fill` (a splat).
    return __builtin_shufflevector (v, fill, (lane - shift >= 0 && lane - shift < laneWidth ? lane - shift : laneWidth + lane)...);
}

/** Lane l of the result is the smallest of lanes 0 .. l of v (toUpper) or of lanes l .. last
    (otherwise). Only for values that are never NaN or -0, where a minimum does not depend on
    the grouping. */
template <bool toUpper, int shift = 1>
RIR_LANES Lanes runningMinima (Lanes v) noexcept
{
    const Lanes none = splat<Lanes> (std::numeric_limits<float>::infinity());
    v = minOf (v, shiftedLanes<toUpper ? shift : -shift> (v, none, std::make_integer_sequence<int, laneWidth>()));
    if constexpr (2 * shift < laneWidth)
        return runningMinima<toUpper, 2 * shift> (v);
    else
        return v;
}

/** Rounds to the nearest integer, halves away from zero, exactly as roundf for |x| < 2^31:
    truncates x moved away from zero by the float just below one half, then puts the sign of x
    back, so that -0.3 still gives -0. With one half itself, a value just below a half would
    round up in the addition; with the float below it, every float rounds as roundf does (checked
    over all floats in that range). Unlike roundf it needs neither SSE4.1 nor a branch. */
template <typename V>
RIR_LANES V roundHalfAway (V x) noexcept
{
    constexpr float belowHalf = 0.49999997f;   // 0.5 - 2^-25
    if constexpr (std::is_same_v<V, float>)
        return __builtin_copysignf (truncated (x + __builtin_copysignf (belowHalf, x)), x);
    else
    {
        const auto sign = bitsOf (x) & std::numeric_limits<std::int32_t>::min();
        const V away = x + reinterpret_cast<V> (bitsOf (splat<V> (belowHalf)) | sign);
        return reinterpret_cast<V> (bitsOf (truncated (away)) | sign);
    }
}
} // namespace limitdsp
