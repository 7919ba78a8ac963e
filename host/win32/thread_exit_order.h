#pragma once
// The order in which a thread's storage goes when the thread ends, in the Windows build.
//
// The compiler keeps thread_local objects in emulated thread-local storage, which frees a thread's
// storage in a thread-exit cleanup of its own; the destructors of those objects run in the C++
// run-time's thread-exit cleanup. The threads library runs these cleanups in the order their keys were
// made, and the storage's key is made by the first use of any thread_local, before the first
// thread_local with a destructor makes the run-time's. So by default a thread that ends runs its
// thread_local destructors on storage already freed: a destructor that writes (a scratch image, a
// vector, a path going) corrupts the heap, which shows later and elsewhere, as a crash freeing
// something unrelated. Every thread that ends is concerned: idle threads of the toolkit's pools that
// expire, the global pool's threads ended with the application object, threads of our own.

namespace zt::host {

// Makes the run-time's thread-exit key before the storage's, so every thread that ends runs its
// thread_local destructors first and has their storage freed after. To be called first thing in main,
// before any thread_local is used; later calls do nothing.
void runThreadLocalDestructorsFirst();

}  // namespace zt::host
