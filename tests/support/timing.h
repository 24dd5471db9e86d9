// Timing aims hold for the plain build only: under the sanitizers every step
// runs several times slower, so that build checks behaviour alone.
#pragma once

#ifdef BV_SANITIZE
inline constexpr bool kTimingAims = false;
// The address sanitizer keeps freed blocks in quarantine before reusing
// them, so a process's peak memory there says nothing of the program's.
inline constexpr bool kMemoryAims = false;
#else
inline constexpr bool kTimingAims = true;
inline constexpr bool kMemoryAims = true;
#endif
