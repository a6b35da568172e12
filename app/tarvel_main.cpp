// The application object, made when the program loads.
#include <wx/app.h>

#include "app/tarvel_app.h"

wxIMPLEMENT_APP(CTarvelApp);
