// Steps of the export sequence and hooks of the body loop whose writers are
// not built yet. Each does nothing, so the package carries only what is
// built: the main document with its paragraphs, runs, breaks and section
// properties. Each body here moves to the file of its own writer when that
// writer is built.
#include "export/export_filter.h"

// Parts of the package.
void CFExport::WriteCoreProperties() {}
void CFExport::WriteAppProperties() {}
void CFExport::WriteHeadersFooters() {}
void CFExport::WriteSettings() {}

// Fields: the text of a field's runs is written as plain text.
void CFExport::CollectFieldRecords() {}
void CFExport::BeginField(CFElementWriter*) {}
void CFExport::EndField(CFElementWriter*) {}

// Objects: the collected objects get no markup and no z-order ranks; no
// object is ever written.
void CFExport::RankObjectsByZOrder() {}
bool CFExport::WriteNextObject(CFElementWriter*, int, bool) { return false; }
void CFExport::SkipObject(int) {}
void CFExport::WriteParagraphFrame(CFElementWriter*) {}
