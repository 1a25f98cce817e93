// Basic handle, result and flag types of the host interface, as the filter
// sees them. Handles are opaque values; nothing here is a pointer that may be
// dereferenced.
//
// The filter's code uses these names on every system. Only the Windows
// backends of the platform layer (the files named *_win32.cpp) include the
// system's <windows.h>, and always after the filter's own headers: the types
// here are the system's types, so both declarations agree, and the system's
// macros that come later with the same names (S_OK, GMEM_MOVEABLE,
// INVALID_HANDLE_VALUE, CP_ACP...) have the same values.
#pragma once

#include <cstddef>
#include <cstdint>

using HGLOBAL = void*;
using HANDLE = void*;
struct HWND__;
using HWND = HWND__*;
#if defined(_WIN32)
using HRESULT = long;  // 32 bits there
#else
using HRESULT = std::int32_t;
#endif
using BOOL = int;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

constexpr bool Failed(HRESULT hr) { return hr < 0; }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

// Global memory allocation flags and the flag word of a block.
constexpr unsigned GMEM_FIXED = 0x0000;
constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GMEM_DDESHARE = 0x2000;
constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr unsigned GMEM_LOCKCOUNT = 0x00FF;
constexpr unsigned GMEM_INVALID_HANDLE = 0x8000;
