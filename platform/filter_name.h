// The filter's name and version: string resource 101, which the export
// writes as the application name of a package. Read by the resource script
// of the Windows build too, so it holds nothing but the macro.
#pragma once

#define QM_FILTER_NAME "QM_VEL 1.0.0.1"
