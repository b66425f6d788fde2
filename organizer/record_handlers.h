#pragma once
// Connects the main window's record controls to their handlers: the mode buttons, Add, Delete,
// Edit, Search, Next and the twelve row icons of the result panel.

#include "organizer/organizer.h"

class QObject;

namespace kel {

// Every handler runs guarded; context ends the connections.
void ConnectRecordHandlers(TOrganizer &organizer, QObject *context);

} // namespace kel
