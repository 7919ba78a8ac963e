#pragma once
// ZT_ENGINE_EXPORT marks the engine's classes whose member addresses other modules take: the host, the
// application library and the plug-ins connect to the engine's signals. On Windows the engine is a DLL,
// and a module that does not declare the class imported resolves a member's address to an import
// thunk of its own, so Qt compares it with the address moc recorded inside the DLL, finds no such
// signal and connects nothing. Declared imported, the address is read through the import table and is
// the DLL's own. Elsewhere the one definition is shared by the dynamic linker and nothing is needed.

#if defined(_WIN32)
#if defined(ZT_ENGINE_BUILDING)
#define ZT_ENGINE_EXPORT __declspec(dllexport)
#else
#define ZT_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define ZT_ENGINE_EXPORT
#endif
