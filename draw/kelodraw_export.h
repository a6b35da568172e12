#pragma once
// Export macro of the drawing library.
#define KELODRAW_API __attribute__((visibility("default")))
