#pragma once
// ControlEditorViews: puts the makers of this folder's sub-views into the control
// models' view factory, under the views' class names, so that a mode or a
// compensator asked for its view gets the one built here. Idempotent.

namespace ControlEditorViews {

void registerAll();

} // namespace ControlEditorViews
