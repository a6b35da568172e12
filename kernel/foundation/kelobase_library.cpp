// The kernel library's translation unit for process-wide objects.
