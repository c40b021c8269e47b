// Included by every header that belongs to platform/ alone: host descriptors
// and errno, path resolution, the emulated machine's state, the parts of the
// real terminal. lib/ and the programs use the rooms' public headers; one of
// them that includes an internal header does not build. The platform's rooms,
// and its own tests through the platform_internals target, define
// KVX_PLATFORM_INTERNAL.
#pragma once

#ifndef KVX_PLATFORM_INTERNAL
#error "this header is internal to platform/: include a public header of its room"
#endif
