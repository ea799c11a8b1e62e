# What the toolchain files of the Linux cross builds share
# (cmake/linux-aarch64.cmake, linux-armhf.cmake, linux-armel.cmake), each of
# which sets, before it includes this file:
#
#   NODEBELL_CROSS_TRIPLE   the GNU triple of Debian's cross compiler
#                           (g++-<triple>), which is also its root,
#                           /usr/<triple>
#   NODEBELL_CROSS_QEMU     the qemu-user emulator of the processor
#   NODEBELL_CROSS_CPU      the processor qemu emulates: the oldest that the
#                           build is for, so that the tests show it runs there
#
# Programs built with these files run here under qemu-user
# (CMAKE_CROSSCOMPILING_EMULATOR); binfmt_misc is not needed. They are linked
# statically, the program and its unit tests, so that qemu is given no root
# of the target's libraries (-L): with one it looks for every absolute path
# there first, and a walk of a path from "/" would start in that root.
# scripts/build-cross.sh uses them.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${NODEBELL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NODEBELL_CROSS_TRIPLE}-g++)

# Headers, libraries and packages from the target's root (and from the
# prefixes given in CMAKE_PREFIX_PATH, such as GoogleTest built for the
# target); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${NODEBELL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NODEBELL_CROSS_EMULATOR ${NODEBELL_CROSS_QEMU})
if(NODEBELL_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODEBELL_CROSS_EMULATOR} -cpu ${NODEBELL_CROSS_CPU})
endif()
