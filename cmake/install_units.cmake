# Installs the systemd unit templates; run by `cmake --install` (see
# install.cmake), where CMAKE_INSTALL_PREFIX is the prefix of this install.
#
# In:  nodebell_units_source  the source folder of the units
#      nodebell_units_work    a folder of the build tree for the written unit
#      nodebell_unit_dir      where the units go, relative to the prefix or
#                             absolute
#      nodebell_bin_dir       where the program goes, the same way
#
# The service's ExecStart names the program where this install puts it:
# <prefix>/bin/nodebell, never the DESTDIR staging folder, which is not
# where the program will run from.
foreach(dir nodebell_unit_dir nodebell_bin_dir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()

file(READ "${nodebell_units_source}/nodebell@.service.in" nodebell_service)
# As systemd reads a command line: a path with a blank in double quotes, a %
# doubled, so that it stands for itself and not for a specifier. (A program
# path with a quotation mark or a $ systemd refuses whatever the quoting.)
set(nodebell_binary "${nodebell_bin_dir}/nodebell")
string(REPLACE "%" "%%" nodebell_binary "${nodebell_binary}")
if(nodebell_binary MATCHES "[ \t\\']")
  string(REPLACE "\\" "\\\\" nodebell_binary "${nodebell_binary}")
  set(nodebell_binary "\"${nodebell_binary}\"")
endif()
string(REPLACE "@NODEBELL_BINARY@" "${nodebell_binary}" nodebell_service "${nodebell_service}")
file(WRITE "${nodebell_units_work}/nodebell@.service" "${nodebell_service}")

file(INSTALL DESTINATION "${nodebell_unit_dir}" TYPE FILE
     FILES "${nodebell_units_source}/nodebell@.path" "${nodebell_units_work}/nodebell@.service")
