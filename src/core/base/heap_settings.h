// How the process's heap treats the memory it frees.
#pragma once

namespace heap {

// Keeps freed heap memory with the process for its next use instead of
// handing it back to the system at once, and takes blocks of up to 32 MB
// from the heap. Reports and lists of thousands of records free and take
// again tens of megabytes; every page handed back costs a page fault when it
// is taken again (tens of microseconds each on a virtual machine). Called
// once at start, before any thread. Does nothing where the C library has no
// such settings.
void keepFreedMemory();

// Readies about bytes of the calling thread's heap for the blocks it is
// about to take: the pages are brought in by one call per piece instead of
// one page fault per page at first use (tens of microseconds each on a
// virtual machine, about one for a page brought in by the call). The memory
// goes back to the heap at once, free for the next blocks taken. Does
// nothing where the system cannot bring pages in that way.
void preparePages(long long bytes);

} // namespace heap
