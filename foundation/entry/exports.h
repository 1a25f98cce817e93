// The functions that the shared library exports to its host.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

#define QM_EXPORT extern "C" __attribute__((visibility("default")))

QM_EXPORT void GetFilterInfo(void* info);
QM_EXPORT std::uint16_t QM_Import(HGLOBAL input, HANDLE file, void* memory, void* result_slot, void* params,
                                  void* reserved);
QM_EXPORT std::uint16_t QM_Export(HGLOBAL document, HANDLE file, HGLOBAL* result, void* params, std::uint32_t* size);

// Global memory for hosts on this platform, which have no other source of the
// blocks the filter exchanges.
QM_EXPORT HGLOBAL QMGlobalAlloc(unsigned flags, std::size_t bytes);
QM_EXPORT void* QMGlobalLock(HGLOBAL handle);
QM_EXPORT int QMGlobalUnlock(HGLOBAL handle);
QM_EXPORT std::size_t QMGlobalSize(HGLOBAL handle);
QM_EXPORT unsigned QMGlobalFlags(HGLOBAL handle);
QM_EXPORT HGLOBAL QMGlobalFree(HGLOBAL handle);
