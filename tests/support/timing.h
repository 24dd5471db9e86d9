// Timing aims hold for the plain build only: under the sanitizers every step
// runs several times slower, so that build checks behaviour alone.
#pragma once

#ifdef BV_SANITIZE
inline constexpr bool kTimingAims = false;
#else
inline constexpr bool kTimingAims = true;
#endif
