#include "platform/xml_encodings.h"

namespace platform {

// libxml2 has every encoding of iconv here.
void RegisterSystemXmlEncodings() {}

}  // namespace platform
