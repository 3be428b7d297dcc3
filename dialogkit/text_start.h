// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLineEdit;

namespace vexalon {

// A field whose text is wider than the field shows the text's start (a sign,
// the digits before the point), not its end: now, and whenever the field takes
// the focus with its whole text selected, which then stays selected.
void KeepTextStartInView(QLineEdit& field);

}  // namespace vexalon
