// Crosses: the rainfall reaching its project by its header; the links are allowed.
#include "calc/conditions/project_links.h"
#include "calc/conditions/project.h"
