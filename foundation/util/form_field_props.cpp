// Form-field properties.
#include "foundation/util/form_field_props.h"

// Assigns a fresh record, so newly added fields reset too.
void ResetFormFieldProps(FORM_FIELD_PROPS& props) { props = FORM_FIELD_PROPS{}; }
