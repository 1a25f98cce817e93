// Steps of the export sequence and hooks of the body loop whose writers are
// not built yet. Each does nothing, so the package carries only what is
// built: the main document with its paragraphs, runs, breaks and section
// properties. Each body here moves to the file of its own writer when that
// writer is built.
#include "export/export_filter.h"
