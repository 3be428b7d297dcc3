// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/parameter_record.h"

namespace vexalon {

void SetDefaultParameters(ParameterRecord& record) {
  record = kDefaultParameters;
}

bool SameParameters(const ParameterRecord& a, const ParameterRecord& b) {
  return SameFields(kParameterFields, a, b);
}

}  // namespace vexalon
