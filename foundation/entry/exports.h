// The functions that the shared library exports to its host, declared by
// the public header so that the definitions and the host's contract are one.
#pragma once

#include "include/qmdocx.h"
#include "platform/win_types.h"

static_assert(sizeof(QM_HGLOBAL) == sizeof(HGLOBAL) && sizeof(QM_HANDLE) == sizeof(HANDLE));
