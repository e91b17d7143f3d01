# Install rules and the CMake package of znutils.
