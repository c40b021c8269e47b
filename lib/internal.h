// Included by every header that belongs to lib/ alone: the window engine's and
// the form's working state, the exit steps. Programs use the rooms' public
// headers; one that includes an internal header does not build. The library's
// rooms define KVX_LIB_INTERNAL.
#pragma once

#ifndef KVX_LIB_INTERNAL
#error "this header is internal to lib/: include a public header of its room"
#endif
