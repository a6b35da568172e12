#pragma once
// The project file of a run: plain XML, or the single-entry package of this
// program.
#include "kernel/xml/xml_document.h"

// The package parameters project files are saved and loaded with.
const Kelo::xml::ioXmlParam& VelProjectPackage();
